<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>EngineText</name>
    <message>
        <source>加载资料库...</source>
        <translation>Loading the book...</translation>
    </message>
    <message>
        <source>加载资料库...完成!</source>
        <translation>Loading the book... done!</translation>
    </message>
    <message>
        <source>输入的密钥未通过验证!</source>
        <translation>The password was not accepted!</translation>
    </message>
    <message>
        <source>资料文件未找到或读取资料文件出错!</source>
        <translation>The book file was not found or could not be read!</translation>
    </message>
    <message>
        <source>正在解密...</source>
        <translation>Deciphering...</translation>
    </message>
    <message>
        <source>解密完成, 正在准备显示!</source>
        <translation>Deciphered, preparing the display!</translation>
    </message>
    <message>
        <source>已加密更新当前资料!</source>
        <translation>The record was enciphered and updated!</translation>
    </message>
    <message>
        <source>保存成功!</source>
        <translation>Saved!</translation>
    </message>
    <message>
        <source>保存失败!</source>
        <translation>Saving failed!</translation>
    </message>
    <message>
        <source>没有打开的资料库，无法保存!</source>
        <translation>No book is open, nothing to save!</translation>
    </message>
    <message>
        <source>当前电子书已从硬盘上删除，但是任在内存中，还可以浏览。</source>
        <translation>The book was deleted from the disk, but it is still in memory and can be read.</translation>
    </message>
    <message>
        <source>修改资料标题完成!</source>
        <translation>Title changed!</translation>
    </message>
    <message>
        <source>修改附加信息完成!</source>
        <translation>Additional information changed!</translation>
    </message>
    <message>
        <source>同名电子书已存在!</source>
        <translation>A book of that name already exists!</translation>
    </message>
    <message>
        <source>电子书名称无效!</source>
        <translation>Invalid book name!</translation>
    </message>
    <message>
        <source>确认要删除当前电子书吗？</source>
        <translation>Delete the current book?</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>新建电子书失败: </source>
        <translation>Could not create the book: </translation>
    </message>
    <message>
        <source>读取文件失败: </source>
        <translation>Could not read the file: </translation>
    </message>
    <message>
        <source>写入文件失败: </source>
        <translation>Could not write the file: </translation>
    </message>
    <message>
        <source>当前的密钥指纹: </source>
        <translation>Fingerprint of the key: </translation>
    </message>
    <message>
        <source>当前电子书指纹: </source>
        <translation>Fingerprint of the book: </translation>
    </message>
    <message>
        <source>共%1个字节</source>
        <translation>%1 bytes</translation>
    </message>
</context>
<context>
    <name>StartOptions</name>
    <message>
        <source>VELTRAX加密文本资料浏览器</source>
        <translation>VELTRAX Encrypted Text Browser</translation>
    </message>
    <message>
        <source>显示这段帮助。</source>
        <translation>Show this help.</translation>
    </message>
    <message>
        <source>窗口的语言: en 或 zh。</source>
        <translation>Language of the window: en or zh.</translation>
    </message>
    <message>
        <source>忘记保存的设置，从默认设置开始。</source>
        <translation>Forget the saved settings and start from the defaults.</translation>
    </message>
    <message>
        <source>电子书放在用户的数据文件夹。</source>
        <translation>Keep the books in the user's data folder.</translation>
    </message>
    <message>
        <source>电子书文件夹或电子书文件。</source>
        <translation>A book folder or a book file.</translation>
    </message>
    <message>
        <source>--lang 只接受 en 或 zh。</source>
        <translation>--lang takes en or zh.</translation>
    </message>
    <message>
        <source>只能给出一个文件夹或电子书文件。</source>
        <translation>Give only one folder or book file.</translation>
    </message>
</context>
</TS>

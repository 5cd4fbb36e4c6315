<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BookSecurity</name>
    <message>
        <source>当前电子书已是强加密电子书。</source>
        <translation>The open book is already a strong book.</translation>
    </message>
    <message>
        <source>将当前电子书升级为强加密并保存（未保存的改动一并保存）？
原经典加密文件将保留为 %1。</source>
        <translation>Upgrade the open book to strong encryption and save it (unsaved changes are saved too)?
The classic file is kept as %1.</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>新密码为空，电子书将不受任何保护。确定使用空密码吗？</source>
        <translation>The new password is empty: the book will be protected by nothing. Use the empty password?</translation>
    </message>
    <message>
        <source>当前电子书没有密码，强加密前请为它设置密码。</source>
        <translation>The open book has no password: give it one before it becomes strong.</translation>
    </message>
    <message>
        <source>当前密码为空，新电子书将不受任何保护。仍要创建吗？</source>
        <translation>The password in force is empty: the new book will be protected by nothing. Create it anyway?</translation>
    </message>
    <message>
        <source>两次输入的密码不一致，未创建电子书。</source>
        <translation>The passwords differ; no book was created.</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>文本文件(*.txt);;所有文件(*.*)</source>
        <translation>Text files (*.txt);;All files (*.*)</translation>
    </message>
    <message>
        <source>电子书文件(*.vev);;所有文件(*.*)</source>
        <translation>Books (*.vev);;All files (*.*)</translation>
    </message>
    <message>
        <source>保存为文本文件</source>
        <translation>Save as a text file</translation>
    </message>
    <message>
        <source>打开TXT电子书文件</source>
        <translation>Open a book file</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>是(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>否(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>设置密码</source>
        <translation>Set password</translation>
    </message>
</context>
<context>
    <name>EngineText</name>
    <message>
        <source>不能把资料保存为电子书文件，请另选文件名!</source>
        <translation>A record is never saved as a book file; choose another name!</translation>
    </message>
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
        <source>文件含有NUL字节，不是文本文件: </source>
        <translation>The file holds NUL bytes; it is not a text file: </translation>
    </message>
    <message>
        <source>文件不是有效的UTF-8文本，请选择其他编码: </source>
        <translation>The file is not valid UTF-8 text; choose another encoding: </translation>
    </message>
    <message>
        <source>文件不是有效的UTF-16文本: </source>
        <translation>The file is not valid UTF-16 text: </translation>
    </message>
    <message>
        <source>文件不是有效的BIG5文本，请选择其他编码: </source>
        <translation>The file is not valid BIG5 text; choose another encoding: </translation>
    </message>
    <message>
        <source>文件不是有效的GBK文本，请选择其他编码: </source>
        <translation>The file is not valid GBK text; choose another encoding: </translation>
    </message>
    <message>
        <source>已导入，但编码难以确定，可在导入对话框中另选: </source>
        <translation>Imported, but the encoding is in doubt; another can be chosen in the import dialog: </translation>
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
        <source>电子书已损坏或被篡改!</source>
        <translation>The book is damaged or was tampered with!</translation>
    </message>
    <message>
        <source>此电子书要求很高的密钥计算成本，未打开!</source>
        <translation>This book asks for a very costly key; it was not opened!</translation>
    </message>
    <message>
        <source>此电子书要求很高的密钥计算成本（约 %1 秒，%2 MB 内存），是否继续？</source>
        <translation>This book asks for a very costly key (about %1 seconds and %2 MB of memory). Go on?</translation>
    </message>
    <message>
        <source>当前密码不正确!</source>
        <translation>The current password is wrong!</translation>
    </message>
    <message>
        <source>密码已修改并保存!</source>
        <translation>Password changed and saved!</translation>
    </message>
    <message>
        <source>已升级为强加密并保存!</source>
        <translation>Upgraded to strong encryption and saved!</translation>
    </message>
    <message>
        <source>密码过长，最多1024个字节!</source>
        <translation>The password is too long: at most 1024 bytes!</translation>
    </message>
    <message>
        <source>已保存，但未保留备份: 备份文件夹是符号链接!</source>
        <translation>Saved, but no backup was kept: the backups folder is a symbolic link!</translation>
    </message>
    <message>
        <source>已保存，但未保留备份: 备份文件夹不是文件夹!</source>
        <translation>Saved, but no backup was kept: the backups folder is not a folder!</translation>
    </message>
    <message>
        <source>已保存，但未保留备份: 备份文件夹属于其他用户!</source>
        <translation>Saved, but no backup was kept: the backups folder belongs to another user!</translation>
    </message>
    <message>
        <source>已保存，但未保留备份: 无法写入备份文件夹!</source>
        <translation>Saved, but no backup was kept: the backups folder cannot be written to!</translation>
    </message>
    <message>
        <source>已锁定，输入密码解锁!</source>
        <translation>Locked: enter the password to unlock!</translation>
    </message>
    <message>
        <source>密码不正确，仍然锁定!</source>
        <translation>Wrong password: still locked!</translation>
    </message>
    <message>
        <source>已解锁!</source>
        <translation>Unlocked!</translation>
    </message>
    <message>
        <source>当前的密钥校验: </source>
        <translation>Check value of the key: </translation>
    </message>
    <message>
        <source>  经典加密</source>
        <translation>  classic encryption</translation>
    </message>
    <message>
        <source>  强加密</source>
        <translation>  strong encryption</translation>
    </message>
    <message>
        <source>共%1个字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>电子书文件已被其他程序修改!</source>
        <translation>Another program changed the book&apos;s file!</translation>
    </message>
    <message>
        <source>电子书文件已被其他程序修改，未保存!</source>
        <translation>Another program changed the book&apos;s file; not saved!</translation>
    </message>
    <message>
        <source>电子书文件已被其他程序修改，已重新加载!</source>
        <translation>Another program changed the book&apos;s file; reloaded!</translation>
    </message>
    <message>
        <source>已按UTF-8编码导入!</source>
        <translation>Imported as UTF-8!</translation>
    </message>
    <message>
        <source>已按GBK编码导入!</source>
        <translation>Imported as GBK!</translation>
    </message>
    <message>
        <source>已按UTF-16编码导入!</source>
        <translation>Imported as UTF-16!</translation>
    </message>
    <message>
        <source>已按BIG5编码导入!</source>
        <translation>Imported as BIG5!</translation>
    </message>
    <message>
        <source>已恢复未保存的修改，请保存!</source>
        <translation>Unsaved changes recovered; please save!</translation>
    </message>
    <message>
        <source>右键资料列表可新建资料</source>
        <translation>Right-click the record list to create a record</translation>
    </message>
    <message>
        <source>已另存为副本: </source>
        <translation>Saved as a copy: </translation>
    </message>
    <message>
        <source>已打开备份: </source>
        <translation>Opened the backup: </translation>
    </message>
    <message>
        <source>已取消，电子书未作改动!</source>
        <translation>Cancelled, the book is unchanged!</translation>
    </message>
    <message>
        <source>电子书已有改动，未更换密钥!</source>
        <translation>The book changed meanwhile; its key was not changed!</translation>
    </message>
    <message>
        <source>其他程序仍在使用电子书，未保存，改动仍在!</source>
        <translation>Another program is still using the book; not saved, your changes are kept!</translation>
    </message>
    <message>
        <source>密码不正确，未打开备份!</source>
        <translation>Wrong password; the backup was not opened!</translation>
    </message>
    <message>
        <source>备份只读: 可恢复此版本或关闭备份!</source>
        <translation>The backup is read-only: restore this version or close the backup!</translation>
    </message>
    <message>
        <source>已关闭备份!</source>
        <translation>Backup closed!</translation>
    </message>
    <message>
        <source>已恢复备份，保存后成为最新版本: </source>
        <translation>Backup restored; saving makes it the newest version: </translation>
    </message>
    <message>
        <source>电子书文件已改变，未保存的修改无法恢复，已保留为: </source>
        <translation>The book&apos;s file has changed; the unsaved changes cannot be recovered and are kept as: </translation>
    </message>
    <message>
        <source>已合并磁盘上的版本并保存!</source>
        <translation>Merged with the version on disk and saved!</translation>
    </message>
    <message>
        <source>磁盘上的版本无法用当前密码打开，未合并，未保存!</source>
        <translation>The version on disk does not open with the current password; nothing was merged or saved!</translation>
    </message>
    <message>
        <source>此电子书旁有冲突副本，可用“电子书 → 合并冲突副本…”合并!</source>
        <translation>This book has conflict copies beside it; merge them with “Book → Merge conflict copies…”!</translation>
    </message>
    <message>
        <source>已合并冲突副本，保存后副本移入备份文件夹!</source>
        <translation>Conflict copy merged; saving moves it into the backups folder!</translation>
    </message>
    <message>
        <source>冲突副本无法用当前密码打开，未合并!</source>
        <translation>The conflict copy does not open with the current password; it was not merged!</translation>
    </message>
    <message>
        <source>冲突副本已损坏，未合并!</source>
        <translation>The conflict copy is damaged; it was not merged!</translation>
    </message>
    <message>
        <source>确认要删除电子书“%1”吗？</source>
        <translation>Delete the book “%1”?</translation>
    </message>
    <message>
        <source>冲突副本不完整，可能还没同步完，未合并!</source>
        <translation>The conflict copy is not whole, perhaps not yet fully synced; it was not merged!</translation>
    </message>
    <message>
        <source>磁盘上的版本不完整，可能还没同步完，未合并，未保存!</source>
        <translation>The version on disk is not whole, perhaps not yet fully synced; not merged, not saved!</translation>
    </message>
    <message>
        <source>已合并并保存，两边都改过的资料保留了两份: </source>
        <translation>Merged and saved; kept twice, changed on both sides: </translation>
    </message>
    <message>
        <source>%1等%2条</source>
        <translation>%1 and more, %2 in all</translation>
    </message>
    <message>
        <source>以下文件未导入:</source>
        <translation>These files were not imported:</translation>
    </message>
    <message>
        <source>文件夹不导入: </source>
        <translation>Folders are not imported: </translation>
    </message>
</context>
<context>
    <name>ExportDialogs</name>
    <message>
        <source>编码:</source>
        <translation>Encoding:</translation>
    </message>
    <message>
        <source>当前资料</source>
        <translation>The current record</translation>
    </message>
    <message>
        <source>全书</source>
        <translation>The whole book</translation>
    </message>
    <message>
        <source>范围:</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>范围</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>导出的文件没有加密，任何能读到它的人都能看到其中的资料。是否继续？</source>
        <translation>Exported files are not encrypted: anyone who can read them sees the records in them. Go on?</translation>
    </message>
    <message>
        <source>Markdown 文件(*.md)</source>
        <translation>Markdown files (*.md)</translation>
    </message>
    <message>
        <source>HTML 文件(*.html)</source>
        <translation>HTML files (*.html)</translation>
    </message>
    <message>
        <source>文本文件夹，每条资料一个文件(*)</source>
        <translation>A folder of text files, one per record (*)</translation>
    </message>
    <message>
        <source>导出全书</source>
        <translation>Export the Whole Book</translation>
    </message>
    <message>
        <source>导出PDF</source>
        <translation>Export as PDF</translation>
    </message>
    <message>
        <source>PDF 文件(*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>导出(&amp;E)</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>MainLayout</name>
    <message>
        <source>电子书密码</source>
        <translation>Book password</translation>
    </message>
    <message>
        <source>新建电子书名</source>
        <translation>New book name</translation>
    </message>
    <message>
        <source>电子书列表</source>
        <translation>Books</translation>
    </message>
    <message>
        <source>资料列表(双击收缩/还原)</source>
        <translation>Records (double-click: fold)</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>换行</source>
        <translation>Wrap</translation>
    </message>
    <message>
        <source>加入</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>当前资料附加信息</source>
        <translation>Additional information</translation>
    </message>
    <message>
        <source>保存當前電子書</source>
        <translation>Save the book</translation>
    </message>
    <message>
        <source>小字體</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>粗字體</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>开发商...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>当前资料标题</source>
        <translation>Title of the record</translation>
    </message>
    <message>
        <source>资料内容(双击展开/还原)</source>
        <translation>Text of the record (double-click: widen/restore)</translation>
    </message>
    <message>
        <source>使用说明：点击打开用户指南</source>
        <translation>Help: click to open the user guide</translation>
    </message>
    <message>
        <source>上移资料</source>
        <translation>Move the record up</translation>
    </message>
    <message>
        <source>下移资料</source>
        <translation>Move the record down</translation>
    </message>
</context>
<context>
    <name>MainMenus</name>
    <message>
        <source>新建资料从剪贴板(自动取标题并换行)</source>
        <translation>New record from the clipboard (titled, wrapped)</translation>
    </message>
    <message>
        <source>新建资料从文本文件...</source>
        <translation>New records from text files...</translation>
    </message>
    <message>
        <source>内嵌电子书</source>
        <translation>Embedded books</translation>
    </message>
    <message>
        <source>嵌入电子书...</source>
        <translation>Embed a book...</translation>
    </message>
    <message>
        <source>其它命令</source>
        <translation>Other commands</translation>
    </message>
    <message>
        <source>从剪贴板追加到当前资料尾</source>
        <translation>Append the clipboard to the record</translation>
    </message>
    <message>
        <source>保存当前对电子书的全部改动</source>
        <translation>Save all changes to the book</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>恢复窗口</source>
        <translation>Restore the window</translation>
    </message>
    <message>
        <source>全选(&amp;A)</source>
        <translation>Select &amp;all</translation>
    </message>
    <message>
        <source>剪切(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>粘贴(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>删除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>撤消(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>删除空白行(&amp;S)</source>
        <translation>Delete blank line&amp;s</translation>
    </message>
    <message>
        <source>大写(&amp;H)</source>
        <translation>Upper case (&amp;H)</translation>
    </message>
    <message>
        <source>小写(&amp;L)</source>
        <translation>&amp;Lower case</translation>
    </message>
    <message>
        <source>繁体(&amp;F)</source>
        <translation>Traditional (&amp;F)</translation>
    </message>
    <message>
        <source>简体(&amp;J)</source>
        <translation>Simplified (&amp;J)</translation>
    </message>
    <message>
        <source>电子书(&amp;F)</source>
        <translation>&amp;Book</translation>
    </message>
    <message>
        <source>新建空白资料(&amp;N)</source>
        <translation>&amp;New blank record</translation>
    </message>
    <message>
        <source>新建资料从剪贴板(&amp;C)</source>
        <translation>New record from the &amp;clipboard</translation>
    </message>
    <message>
        <source>新建资料从剪贴板(自动取标题并换行)(&amp;A)</source>
        <translation>New record from the clipboard (titled, wr&amp;apped)</translation>
    </message>
    <message>
        <source>新建资料从文本文件(&amp;I)...</source>
        <translation>New records from text f&amp;iles...</translation>
    </message>
    <message>
        <source>将该资料另存为文本文件(&amp;E)...</source>
        <translation>Save this record as a t&amp;ext file...</translation>
    </message>
    <message>
        <source>【删除该资料】(&amp;D)</source>
        <translation>[&amp;Delete this record]</translation>
    </message>
    <message>
        <source>复制到剪贴板(&amp;Y)</source>
        <translation>Cop&amp;y to the clipboard</translation>
    </message>
    <message>
        <source>粘贴自剪贴板(&amp;P)</source>
        <translation>&amp;Paste from the clipboard</translation>
    </message>
    <message>
        <source>首行作标题(&amp;H)</source>
        <translation>&amp;First line as title</translation>
    </message>
    <message>
        <source>合并资料中的连续空白行(&amp;M)</source>
        <translation>&amp;Merge runs of blank lines</translation>
    </message>
    <message>
        <source>删除资料中的所有空白行(&amp;B)</source>
        <translation>Delete all &amp;blank lines</translation>
    </message>
    <message>
        <source>删除每行首尾全部空格(&amp;T)</source>
        <translation>&amp;Trim spaces at both ends of every line</translation>
    </message>
    <message>
        <source>删除全部空格(&amp;S)</source>
        <translation>Delete all &amp;spaces</translation>
    </message>
    <message>
        <source>内码转换(&amp;V)</source>
        <translation>Code con&amp;version</translation>
    </message>
    <message>
        <source>简体转繁体(&amp;T)</source>
        <translation>Simplified to &amp;traditional</translation>
    </message>
    <message>
        <source>繁体转简体(&amp;S)</source>
        <translation>Traditional to &amp;simplified</translation>
    </message>
    <message>
        <source>国标转BIG5(&amp;B)</source>
        <translation>GB to &amp;BIG5</translation>
    </message>
    <message>
        <source>BIG5转国标(&amp;G)</source>
        <translation>BIG5 to &amp;GB</translation>
    </message>
    <message>
        <source>转到上次光标处(&amp;L)</source>
        <translation>Go to the &amp;last caret position</translation>
    </message>
    <message>
        <source>资料自动换行(&amp;W)</source>
        <translation>&amp;Word wrap</translation>
    </message>
    <message>
        <source>重置托盘图标(&amp;R)</source>
        <translation>&amp;Reset the tray icon</translation>
    </message>
    <message>
        <source>最小化窗口(&amp;M)</source>
        <translation>&amp;Minimize the window</translation>
    </message>
    <message>
        <source>用资源管理器或IE打开(&amp;O)</source>
        <translation>&amp;Open with the desktop&apos;s program</translation>
    </message>
    <message>
        <source>打开电子书(&amp;O)...</source>
        <translation>&amp;Open a book...</translation>
    </message>
    <message>
        <source>最近打开(&amp;R)</source>
        <translation>&amp;Recent books</translation>
    </message>
    <message>
        <source>保存当前电子书(&amp;S)</source>
        <translation>&amp;Save the current book</translation>
    </message>
    <message>
        <source>删除当前电子书(&amp;D)</source>
        <translation>&amp;Delete the current book</translation>
    </message>
    <message>
        <source>打开备份(&amp;B)…</source>
        <translation>Open &amp;Backup…</translation>
    </message>
    <message>
        <source>恢复此版本(&amp;V)…</source>
        <translation>Restore This &amp;Version…</translation>
    </message>
    <message>
        <source>关闭备份(&amp;C)</source>
        <translation>&amp;Close Backup</translation>
    </message>
    <message>
        <source>新建电子书使用强加密(&amp;N)</source>
        <translation>&amp;New books use strong encryption</translation>
    </message>
    <message>
        <source>升级为强加密(&amp;G)...</source>
        <translation>Up&amp;grade to strong encryption...</translation>
    </message>
    <message>
        <source>修改密码(&amp;P)...</source>
        <translation>Change &amp;password...</translation>
    </message>
    <message>
        <source>立即锁定(&amp;L)</source>
        <translation>&amp;Lock now</translation>
    </message>
    <message>
        <source>自动锁定时间(&amp;T)...</source>
        <translation>Auto-lock &amp;time...</translation>
    </message>
    <message>
        <source>最小化时锁定(&amp;M)</source>
        <translation>Lock when &amp;minimized</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>资料(&amp;R)</source>
        <translation>&amp;Record</translation>
    </message>
    <message>
        <source>上移(&amp;U)</source>
        <translation>Move &amp;up</translation>
    </message>
    <message>
        <source>下移(&amp;O)</source>
        <translation>M&amp;ove down</translation>
    </message>
    <message>
        <source>查找(&amp;S)</source>
        <translation>F&amp;ind</translation>
    </message>
    <message>
        <source>查找(&amp;F)...</source>
        <translation>&amp;Find...</translation>
    </message>
    <message>
        <source>替换(&amp;R)...</source>
        <translation>&amp;Replace...</translation>
    </message>
    <message>
        <source>查找下一个(&amp;N)</source>
        <translation>Find &amp;next</translation>
    </message>
    <message>
        <source>查找上一个(&amp;P)</source>
        <translation>Find &amp;previous</translation>
    </message>
    <message>
        <source>全书搜索(&amp;B)</source>
        <translation>Search the whole &amp;book</translation>
    </message>
    <message>
        <source>筛选标题(&amp;T)</source>
        <translation>Filter the &amp;titles</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>总在最前(&amp;T)</source>
        <translation>Always on &amp;top</translation>
    </message>
    <message>
        <source>切换字号(&amp;Z)</source>
        <translation>Small or large font si&amp;ze</translation>
    </message>
    <message>
        <source>切换粗细(&amp;B)</source>
        <translation>&amp;Bold or regular font</translation>
    </message>
    <message>
        <source>显示/隐藏左栏(&amp;L)</source>
        <translation>Show or hide the &amp;left column</translation>
    </message>
    <message>
        <source>只显示列表/恢复宽度(&amp;O)</source>
        <translation>List &amp;only or full width</translation>
    </message>
    <message>
        <source>显示/隐藏密码栏(&amp;P)</source>
        <translation>Show or hide the &amp;password row</translation>
    </message>
    <message>
        <source>显示/隐藏标题栏(&amp;I)</source>
        <translation>Show or hide the t&amp;itle row</translation>
    </message>
    <message>
        <source>隐藏指纹行(&amp;H)</source>
        <translation>&amp;Hide the fingerprints</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>开发商(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>合并冲突副本(&amp;H)…</source>
        <translation>Merge con&amp;flict copies…</translation>
    </message>
    <message>
        <source>撤销删除资料(&amp;R)</source>
        <translation>Bring back the deleted &amp;record</translation>
    </message>
    <message>
        <source>导出全书(&amp;K)…</source>
        <translation>Export the whole boo&amp;k…</translation>
    </message>
    <message>
        <source>导出PDF(&amp;E)…</source>
        <translation>&amp;Export as PDF…</translation>
    </message>
    <message>
        <source>打印(&amp;I)…</source>
        <translation>Pr&amp;int…</translation>
    </message>
    <message>
        <source>Tab 键输入制表符(&amp;E)</source>
        <translation>Tab key types a tab in the &amp;editor</translation>
    </message>
    <message>
        <source>用户指南(&amp;G)</source>
        <translation>User &amp;guide</translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source>修改密码</source>
        <translation>Change password</translation>
    </message>
    <message>
        <source>两次输入的新密码不一致!</source>
        <translation>The two new passwords differ!</translation>
    </message>
    <message>
        <source>新密码(&amp;N):</source>
        <translation>&amp;New password:</translation>
    </message>
    <message>
        <source>再次输入新密码(&amp;A):</source>
        <translation>New password &amp;again:</translation>
    </message>
    <message>
        <source>当前密码不正确!</source>
        <translation>The current password is wrong!</translation>
    </message>
    <message>
        <source>密码不能为空!</source>
        <translation>The password cannot be empty!</translation>
    </message>
    <message>
        <source>当前密码(&amp;P):</source>
        <translation>Current &amp;password:</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>SafetyQuestions</name>
    <message>
        <source>电子书文件已被其他程序修改，如何保存当前的修改？</source>
        <translation>Another program changed the book&apos;s file. What should happen to the changes made here?</translation>
    </message>
    <message>
        <source>发现未保存的修改，是否恢复？</source>
        <translation>Unsaved changes were found. Recover them?</translation>
    </message>
    <message>
        <source>打开备份</source>
        <translation>Open Backup</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>大小(字节)</source>
        <translation>Size (bytes)</translation>
    </message>
    <message>
        <source>资料数</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>文本文件导入</source>
        <translation>Import text files</translation>
    </message>
    <message>
        <source>文本文件(*.txt);;所有文件(*.*)</source>
        <translation>Text files (*.txt);;All files (*.*)</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>编码:</source>
        <translation>Encoding:</translation>
    </message>
    <message>
        <source>当前密码打不开此备份，请输入它的密码:</source>
        <translation>The current password does not open this backup; enter its password:</translation>
    </message>
    <message>
        <source>恢复此版本</source>
        <translation>Restore This Version</translation>
    </message>
    <message>
        <source>合并冲突副本</source>
        <translation>Merge Conflict Copies</translation>
    </message>
    <message>
        <source>当前密码打不开此冲突副本，请输入它的密码:</source>
        <translation>The current password does not open this conflict copy; enter its password:</translation>
    </message>
    <message>
        <source>新建电子书</source>
        <translation>New book</translation>
    </message>
    <message>
        <source>新电子书将使用当前密码，请再次输入以确认:</source>
        <translation>The new book takes the password in force. Type it again to confirm:</translation>
    </message>
    <message>
        <source>%1个备份共占%2</source>
        <translation>%1 backups take %2</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>只保留最新的(&amp;K)</source>
        <translation>&amp;Keep the newest only</translation>
    </message>
    <message>
        <source>%1 字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>当前电子书已修改，是否保存？</source>
        <translation>The current book was changed. Save it?</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>不保存(&amp;N)</source>
        <translation>Do&amp;n&apos;t save</translation>
    </message>
    <message>
        <source>合并(&amp;M)</source>
        <translation>&amp;Merge</translation>
    </message>
    <message>
        <source>重新加载(&amp;R)</source>
        <translation>&amp;Reload</translation>
    </message>
    <message>
        <source>另存为副本(&amp;A)</source>
        <translation>Save &amp;as a Copy</translation>
    </message>
    <message>
        <source>覆盖(&amp;O)</source>
        <translation>&amp;Overwrite</translation>
    </message>
    <message>
        <source>恢复(&amp;R)</source>
        <translation>&amp;Recover</translation>
    </message>
    <message>
        <source>放弃(&amp;D)</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>备份</source>
        <translation>Backups</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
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
        <translation>Keep the books in the user&apos;s data folder.</translation>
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
    <message>
        <source>找不到电子书文件: %1</source>
        <translation>No such book file: %1</translation>
    </message>
</context>
<context>
    <name>vev::app::AutoLock</name>
    <message>
        <source>电子书已锁定，请输入密码:</source>
        <translation>The book is locked. Password:</translation>
    </message>
    <message>
        <source>解锁</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>自动锁定</source>
        <translation>Auto-lock</translation>
    </message>
    <message>
        <source>无操作多少分钟后锁定 (0 为不锁定):</source>
        <translation>Lock after this many quiet minutes (0: never):</translation>
    </message>
    <message>
        <source>正在解锁...</source>
        <translation>Unlocking...</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>密码不正确，请重新输入。</source>
        <translation>Wrong password. Please try again.</translation>
    </message>
    <message>
        <source>电子书已损坏，无法解锁。</source>
        <translation>The book is damaged and cannot be unlocked.</translation>
    </message>
</context>
<context>
    <name>vev::app::BackgroundTasks</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
</context>
<context>
    <name>vev::app::BoxEdit</name>
    <message>
        <source>清除%1</source>
        <translation>Clear %1</translation>
    </message>
</context>
<context>
    <name>vev::app::FindBar</name>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>上一处 (Shift+F3)</source>
        <translation>Previous (Shift+F3)</translation>
    </message>
    <message>
        <source>下一处 (F3)</source>
        <translation>Next (F3)</translation>
    </message>
    <message>
        <source>区分大小写</source>
        <translation>Match case</translation>
    </message>
    <message>
        <source>繁简通搜</source>
        <translation>Simplified = traditional</translation>
    </message>
    <message>
        <source>全书搜索</source>
        <translation>Whole book</translation>
    </message>
    <message>
        <source>搜索本书全部资料 (Ctrl+Shift+F)</source>
        <translation>Search every record of the book (Ctrl+Shift+F)</translation>
    </message>
    <message>
        <source>关闭 (Esc)</source>
        <translation>Close (Esc)</translation>
    </message>
    <message>
        <source>替换为</source>
        <translation>Replace with</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>替换选中的这一处，再找下一处</source>
        <translation>Replace the selected match, then find the next</translation>
    </message>
    <message>
        <source>全部替换</source>
        <translation>Replace all</translation>
    </message>
    <message>
        <source>替换当前资料中的每一处</source>
        <translation>Replace every match in this record</translation>
    </message>
    <message>
        <source>全书搜索结果</source>
        <translation>Results in the whole book</translation>
    </message>
</context>
<context>
    <name>vev::app::FormAbout</name>
    <message>
        <source>开发商</source>
        <translation>About</translation>
    </message>
    <message>
        <source>VELTRAX加密文本资料浏览器</source>
        <translation>VELTRAX Encrypted Text Browser</translation>
    </message>
    <message>
        <source>工作室主页</source>
        <translation>Home page</translation>
    </message>
    <message>
        <source>百度VELTRAX贴吧(技术交流共享VEV电子书专用)</source>
        <translation>VELTRAX forum (sharing VEV books and know-how)</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>vev::app::FormMain</name>
    <message>
        <source>已取消，文本未作改动!</source>
        <translation>Cancelled, the text is unchanged!</translation>
    </message>
    <message>
        <source>文本在转换时已改动，未转换!</source>
        <translation>The text was changed during the conversion; it was not converted!</translation>
    </message>
    <message>
        <source>正在转换...</source>
        <translation>Converting...</translation>
    </message>
    <message>
        <source>内码转换失败，文本未作改动。</source>
        <translation>The conversion failed; the text is unchanged.</translation>
    </message>
    <message>
        <source>第%1行的“%2”没有BIG5编码，文本未作改动。</source>
        <translation>“%2” on line %1 has no BIG5 code; the text is unchanged.</translation>
    </message>
    <message>
        <source>标题中的“%1”没有BIG5编码，文本未作改动。</source>
        <translation>“%1” in the title has no BIG5 code; the text is unchanged.</translation>
    </message>
    <message>
        <source>VELTRAX加密文本资料浏览器</source>
        <translation>VELTRAX Encrypted Text Browser</translation>
    </message>
    <message>
        <source>行: %1</source>
        <translation>Ln: %1</translation>
    </message>
    <message>
        <source>列: %1</source>
        <translation>Col: %1</translation>
    </message>
    <message>
        <source>(无)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>title</translation>
    </message>
    <message>
        <source>附加信息</source>
        <translation>information</translation>
    </message>
    <message>
        <source>第%1行</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>筛选标题</source>
        <translation>Filter titles</translation>
    </message>
    <message>
        <source>已取消搜索!</source>
        <translation>Search cancelled!</translation>
    </message>
    <message>
        <source>资料列表已变动，请重新搜索</source>
        <translation>The record list has changed; search again</translation>
    </message>
    <message>
        <source>请输入要查找的文字!</source>
        <translation>Type the text to find!</translation>
    </message>
    <message>
        <source>没有可搜索的资料!</source>
        <translation>No records to search!</translation>
    </message>
    <message>
        <source>正在搜索全书...</source>
        <translation>Searching the book...</translation>
    </message>
    <message>
        <source>资料列表已变动，请重新搜索!</source>
        <translation>The record list has changed; search again!</translation>
    </message>
    <message>
        <source>全书搜索“%1”：共 %2 处</source>
        <translation>“%1” in the whole book: %2 matches</translation>
    </message>
    <message>
        <source>（只列出前 %1 处）</source>
        <translation> (only the first %1 are listed)</translation>
    </message>
    <message>
        <source>全书未找到!</source>
        <translation>Not found in the book!</translation>
    </message>
    <message>
        <source>全书共 %1 处</source>
        <translation>%1 matches in the book</translation>
    </message>
    <message>
        <source>加载资料库...</source>
        <translation>Loading the book...</translation>
    </message>
    <message>
        <source>正在创建电子书…</source>
        <translation>Creating the book…</translation>
    </message>
    <message>
        <source>当前电子书没有备份!</source>
        <translation>The book has no backups!</translation>
    </message>
    <message>
        <source>正在导入...</source>
        <translation>Importing...</translation>
    </message>
    <message>
        <source>正在保存...</source>
        <translation>Saving...</translation>
    </message>
    <message>
        <source>正在升级...</source>
        <translation>Upgrading...</translation>
    </message>
    <message>
        <source>正在修改密码...</source>
        <translation>Changing the password...</translation>
    </message>
    <message>
        <source>正在等待其他程序释放电子书…</source>
        <translation>Waiting for another program to release the book…</translation>
    </message>
    <message>
        <source>%1完成!</source>
        <translation>%1: done!</translation>
    </message>
    <message>
        <source>小字體</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>大字體</source>
        <translation>Large</translation>
    </message>
    <message>
        <source>粗字體</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>細字體</source>
        <translation>Plain</translation>
    </message>
    <message>
        <source>用备份 %1 替换电子书“%2”的当前内容？被替换的版本会保留为备份。</source>
        <translation>Replace the current contents of the book “%2” with the backup %1? The version replaced is kept as a backup.</translation>
    </message>
    <message>
        <source>未保存的修改也会被替换。</source>
        <translation>Unsaved changes are replaced too.</translation>
    </message>
    <message>
        <source>备份 %1 (只读)</source>
        <translation>Backup %1 (read-only)</translation>
    </message>
    <message>
        <source> (冲突)</source>
        <translation> (conflict)</translation>
    </message>
    <message>
        <source>当前电子书没有冲突副本!</source>
        <translation>The current book has no conflict copies!</translation>
    </message>
    <message>
        <source>已合并%1个冲突副本：副本新增%2、删除%3、修改%4条资料，%5条两边都改过的资料保留了两份；保存后副本移入备份文件夹!</source>
        <translation>Merged %1 conflict copies: they added %2, deleted %3 and changed %4 records; %5 records changed on both sides were kept twice; saving moves the copies into the backups folder!</translation>
    </message>
    <message>
        <source>已导出全书，导出的文件没有加密: %1</source>
        <translation>The whole book was exported; the exported files are not encrypted: %1</translation>
    </message>
    <message>
        <source>不能替换电子书文件或其他种类的文件，未导出!</source>
        <translation>A book file or a file of another kind cannot be replaced; nothing was exported!</translation>
    </message>
    <message>
        <source>导出失败: %1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>已发送到打印机!</source>
        <translation>Sent to the printer!</translation>
    </message>
    <message>
        <source>已导出PDF，文件没有加密: %1</source>
        <translation>Exported as PDF; the file is not encrypted: %1</translation>
    </message>
    <message>
        <source>删除较早的%1个备份（共%2），只保留最新的一个吗？</source>
        <translation>Remove the %1 older backups (%2 in all) and keep only the newest?</translation>
    </message>
    <message>
        <source>打开备份</source>
        <translation>Open Backup</translation>
    </message>
    <message>
        <source>已删除%1个较早的备份，共%2!</source>
        <translation>Removed %1 older backups, %2 in all!</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>未合并: %1</source>
        <translation>Not merged: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1等%2条</source>
        <translation>%1 and more, %2 in all</translation>
    </message>
    <message>
        <source>已合并%1个冲突副本：副本新增%2、删除%3、修改%4条资料，两边都改过的保留了两份: %5；保存后副本移入备份文件夹!</source>
        <translation>Merged %1 conflict copies: they added %2, deleted %3 and changed %4 records; kept twice, changed on both sides: %5; saving moves the copies into the backups folder!</translation>
    </message>
    <message>
        <source>密码不正确</source>
        <translation>wrong password</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>不完整，可能还没同步完</source>
        <translation>not whole, perhaps not yet fully synced</translation>
    </message>
    <message>
        <source>已损坏</source>
        <translation>damaged</translation>
    </message>
</context>
<context>
    <name>vev::app::RecordFind</name>
    <message>
        <source>未找到!</source>
        <translation>Not found!</translation>
    </message>
    <message>
        <source>已到末尾，从头继续</source>
        <translation>Reached the end, continued from the start</translation>
    </message>
    <message>
        <source>已到开头，从末尾继续</source>
        <translation>Reached the start, continued from the end</translation>
    </message>
    <message>
        <source>第 %1 / %2 处</source>
        <translation>Match %1 of %2</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>已替换 %1 处</source>
        <translation>Replaced %1 matches</translation>
    </message>
</context>
</TS>

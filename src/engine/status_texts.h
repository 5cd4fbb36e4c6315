#pragma once

// Every text the engine shows to people, in one place. Written here as UTF-8; the engine hands
// them to the window as GBK bytes.
namespace vev::engine::texts {

inline constexpr const char* kLoading = "加载资料库...";
inline constexpr const char* kLoaded = "加载资料库...完成!";
inline constexpr const char* kKeyRejected = "输入的密钥未通过验证!";
inline constexpr const char* kLoadFailed = "资料文件未找到或读取资料文件出错!";
inline constexpr const char* kDeciphering = "正在解密...";
inline constexpr const char* kDeciphered = "解密完成, 正在准备显示!";
// Followed by the byte count: "共" n "个字节".
inline constexpr const char* kByteCountHead = "共";
inline constexpr const char* kByteCountTail = "个字节";
inline constexpr const char* kCommitted = "已加密更新当前资料!";
inline constexpr const char* kSaved = "保存成功!";
inline constexpr const char* kSaveFailed = "保存失败!";
inline constexpr const char* kNothingToSave = "没有打开的资料库，无法保存!";
inline constexpr const char* kBookDeleted =
    "当前电子书已从硬盘上删除，但是任在内存中，还可以浏览。";
inline constexpr const char* kTitleChanged = "修改资料标题完成!";
inline constexpr const char* kInfoChanged = "修改附加信息完成!";
inline constexpr const char* kBookExists = "同名电子书已存在!";
inline constexpr const char* kBadBookName = "电子书名称无效!";
inline constexpr const char* kNewBookFailed = "新建电子书失败: ";
inline constexpr const char* kReadFailed = "读取文件失败: ";
inline constexpr const char* kWriteFailed = "写入文件失败: ";
// %1: the book's name.
inline constexpr const char* kConfirmDelete = "确认要删除电子书“%1”吗？";
inline constexpr const char* kAskCaption = "询问";
inline constexpr const char* kUntitled = "无标题";
inline constexpr const char* kChangedOnDisk = "电子书文件已被其他程序修改!";
// A save that stopped waiting for another program to release the book: the changes stay here.
inline constexpr const char* kLockBusyNotSaved = "其他程序仍在使用电子书，未保存，改动仍在!";
inline constexpr const char* kChangedNotSaved = "电子书文件已被其他程序修改，未保存!";
inline constexpr const char* kReloaded = "电子书文件已被其他程序修改，已重新加载!";
// Followed by the copy's name.
inline constexpr const char* kSavedAsCopy = "已另存为副本: ";
inline constexpr const char* kMergedAndSaved = "已合并磁盘上的版本并保存!";
// Followed by the titles of the records kept twice.
inline constexpr const char* kMergedKeptTwice = "已合并并保存，两边都改过的资料保留了两份: ";
inline constexpr const char* kMergeFailed = "磁盘上的版本无法用当前密码打开，未合并，未保存!";
inline constexpr const char* kDiskVersionCutShort =
    "磁盘上的版本不完整，可能还没同步完，未合并，未保存!";
inline constexpr const char* kConflictCopiesFound =
    "此电子书旁有冲突副本，可用“电子书 → 合并冲突副本…”合并!";
inline constexpr const char* kConflictCopyMerged = "已合并冲突副本，保存后副本移入备份文件夹!";
inline constexpr const char* kConflictCopyNotOpened = "冲突副本无法用当前密码打开，未合并!";
inline constexpr const char* kConflictCopyDamaged = "冲突副本已损坏，未合并!";
inline constexpr const char* kConflictCopyCutShort = "冲突副本不完整，可能还没同步完，未合并!";
inline constexpr const char* kImportedAsUtf8 = "已按UTF-8编码导入!";
inline constexpr const char* kImportedAsGbk = "已按GBK编码导入!";
inline constexpr const char* kImportedAsUtf16 = "已按UTF-16编码导入!";
inline constexpr const char* kImportedAsBig5 = "已按BIG5编码导入!";
// Followed by the encoding read and the other one it may be in, as GBK / BIG5.
inline constexpr const char* kImportedInDoubt = "已导入，但编码难以确定，可在导入对话框中另选: ";
// Followed by the file's name: an imported file that is no text, or no text in the encoding
// read; nothing of it was imported.
inline constexpr const char* kNulBytes = "文件含有NUL字节，不是文本文件: ";
inline constexpr const char* kNotUtf8 = "文件不是有效的UTF-8文本，请选择其他编码: ";
inline constexpr const char* kNotUtf16 = "文件不是有效的UTF-16文本: ";
inline constexpr const char* kNotBig5 = "文件不是有效的BIG5文本，请选择其他编码: ";
inline constexpr const char* kNotGbk = "文件不是有效的GBK文本，请选择其他编码: ";
// Followed by the folder's name: dropped with files, it is passed over.
inline constexpr const char* kFolderNotImported = "文件夹不导入: ";
// Heads the lines of several files not imported, one a line.
inline constexpr const char* kNotImported = "以下文件未导入:";
// A record's text is never saved over a book file.
inline constexpr const char* kExportOverBookRefused = "不能把资料保存为电子书文件，请另选文件名!";
inline constexpr const char* kRecovered = "已恢复未保存的修改，请保存!";
// Followed by the file name the recovery file is kept under.
inline constexpr const char* kRecoveryKept = "电子书文件已改变，未保存的修改无法恢复，已保留为: ";
// Followed by the backup's file name.
inline constexpr const char* kBackupOpened = "已打开备份: ";
inline constexpr const char* kBackupKeyRejected = "密码不正确，未打开备份!";
inline constexpr const char* kBackupReadOnly = "备份只读: 可恢复此版本或关闭备份!";
inline constexpr const char* kBackupClosed = "已关闭备份!";
// Followed by the backup's file name.
inline constexpr const char* kBackupRestored = "已恢复备份，保存后成为最新版本: ";
inline constexpr const char* kNewRecordHint = "右键资料列表可新建资料";
inline constexpr const char* kKeyFingerprint = "当前的密钥指纹: ";
inline constexpr const char* kBookFingerprint = "当前电子书指纹: ";
inline constexpr const char* kKeyCheck = "当前的密钥校验: ";
// After the book's fingerprint: which cipher protects it.
inline constexpr const char* kClassicKind = "  经典加密";
inline constexpr const char* kStrongKind = "  强加密";
inline constexpr const char* kBookDamaged = "电子书已损坏或被篡改!";
inline constexpr const char* kCostlyKeyRefused = "此电子书要求很高的密钥计算成本，未打开!";
// The question before such a key is derived: %1 seconds, %2 MB (the answer that loses nothing
// is no).
inline constexpr const char* kCostlyKeyQuestion =
    "此电子书要求很高的密钥计算成本（约 %1 秒，%2 MB 内存），是否继续？";
inline constexpr const char* kCurrentPasswordWrong = "当前密码不正确!";
inline constexpr const char* kPasswordChanged = "密码已修改并保存!";
inline constexpr const char* kUpgraded = "已升级为强加密并保存!";
inline constexpr const char* kReKeyCancelled = "已取消，电子书未作改动!";
inline constexpr const char* kReKeyOutdated = "电子书已有改动，未更换密钥!";
inline constexpr const char* kLockedNow = "已锁定，输入密码解锁!";
inline constexpr const char* kUnlockRefused = "密码不正确，仍然锁定!";
inline constexpr const char* kUnlocked = "已解锁!";
inline constexpr const char* kPasswordTooLong = "密码过长，最多1024个字节!";
// A save that went on without keeping the version it replaced, and why.
inline constexpr const char* kNoBackupFolderIsLink = "已保存，但未保留备份: 备份文件夹是符号链接!";
inline constexpr const char* kNoBackupNotAFolder = "已保存，但未保留备份: 备份文件夹不是文件夹!";
inline constexpr const char* kNoBackupNotOwned = "已保存，但未保留备份: 备份文件夹属于其他用户!";
inline constexpr const char* kNoBackupCannotWrite = "已保存，但未保留备份: 无法写入备份文件夹!";

}  // namespace vev::engine::texts

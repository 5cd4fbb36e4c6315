/*
 * Translates the engine's Chinese texts for display, through Qt's translator and a single context.
 * The tables serve as marks for the extraction script, and those for texts with a variable part
 * also supply the fixed pieces to look for. A line is tried as a whole first, then as a known
 * leading part with something after it, then as the delete question, then as the byte count, and
 * comes back unchanged if none fits. Matching goes by the exact Chinese wording, so a text changed
 * in the engine must be changed here too, in its table and in its pattern if it has one.
 */
#include "app/engine_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace vev::app {
namespace {

// Must equal the context written out in each QT_TRANSLATE_NOOP below. That macro only marks a
// literal and leaves it as it is, so with a different name here the lookups would find nothing and
// the texts would stay Chinese.
constexpr char kContext[] = "EngineText";

// The texts of engine/status_texts.h, written out for scripts/translations, which reads only
// literals. The translation tests check that every text there has its English.
[[maybe_unused]] constexpr const char* kWholeTexts[] = {
    QT_TRANSLATE_NOOP("EngineText", "加载资料库..."),
    QT_TRANSLATE_NOOP("EngineText", "加载资料库...完成!"),
    QT_TRANSLATE_NOOP("EngineText", "输入的密钥未通过验证!"),
    QT_TRANSLATE_NOOP("EngineText", "资料文件未找到或读取资料文件出错!"),
    QT_TRANSLATE_NOOP("EngineText", "正在解密..."),
    QT_TRANSLATE_NOOP("EngineText", "解密完成, 正在准备显示!"),
    QT_TRANSLATE_NOOP("EngineText", "已加密更新当前资料!"),
    QT_TRANSLATE_NOOP("EngineText", "保存成功!"),
    QT_TRANSLATE_NOOP("EngineText", "保存失败!"),
    QT_TRANSLATE_NOOP("EngineText", "没有打开的资料库，无法保存!"),
    QT_TRANSLATE_NOOP("EngineText", "当前电子书已从硬盘上删除，但是任在内存中，还可以浏览。"),
    QT_TRANSLATE_NOOP("EngineText", "修改资料标题完成!"),
    QT_TRANSLATE_NOOP("EngineText", "修改附加信息完成!"),
    QT_TRANSLATE_NOOP("EngineText", "同名电子书已存在!"),
    QT_TRANSLATE_NOOP("EngineText", "电子书名称无效!"),
    QT_TRANSLATE_NOOP("EngineText", "询问"),
    QT_TRANSLATE_NOOP("EngineText", "电子书已损坏或被篡改!"),
    QT_TRANSLATE_NOOP("EngineText", "此电子书要求很高的密钥计算成本，未打开!"),
    QT_TRANSLATE_NOOP("EngineText",
                      "此电子书要求很高的密钥计算成本（约 %1 秒，%2 MB 内存），是否继续？"),
    QT_TRANSLATE_NOOP("EngineText", "当前密码不正确!"),
    QT_TRANSLATE_NOOP("EngineText", "密码已修改并保存!"),
    QT_TRANSLATE_NOOP("EngineText", "已升级为强加密并保存!"),
    QT_TRANSLATE_NOOP("EngineText", "已取消，电子书未作改动!"),
    QT_TRANSLATE_NOOP("EngineText", "电子书已有改动，未更换密钥!"),
    QT_TRANSLATE_NOOP("EngineText", "密码过长，最多1024个字节!"),
    QT_TRANSLATE_NOOP("EngineText", "不能把资料保存为电子书文件，请另选文件名!"),
    QT_TRANSLATE_NOOP("EngineText", "已保存，但未保留备份: 备份文件夹是符号链接!"),
    QT_TRANSLATE_NOOP("EngineText", "已保存，但未保留备份: 备份文件夹不是文件夹!"),
    QT_TRANSLATE_NOOP("EngineText", "已保存，但未保留备份: 备份文件夹属于其他用户!"),
    QT_TRANSLATE_NOOP("EngineText", "已保存，但未保留备份: 无法写入备份文件夹!"),
    QT_TRANSLATE_NOOP("EngineText", "密码不正确，未打开备份!"),
    QT_TRANSLATE_NOOP("EngineText", "备份只读: 可恢复此版本或关闭备份!"),
    QT_TRANSLATE_NOOP("EngineText", "已关闭备份!"),
    QT_TRANSLATE_NOOP("EngineText", "电子书文件已被其他程序修改!"),
    QT_TRANSLATE_NOOP("EngineText", "电子书文件已被其他程序修改，未保存!"),
    QT_TRANSLATE_NOOP("EngineText", "其他程序仍在使用电子书，未保存，改动仍在!"),
    QT_TRANSLATE_NOOP("EngineText", "电子书文件已被其他程序修改，已重新加载!"),
    QT_TRANSLATE_NOOP("EngineText", "已合并磁盘上的版本并保存!"),
    QT_TRANSLATE_NOOP("EngineText", "磁盘上的版本无法用当前密码打开，未合并，未保存!"),
    QT_TRANSLATE_NOOP("EngineText", "磁盘上的版本不完整，可能还没同步完，未合并，未保存!"),
    QT_TRANSLATE_NOOP("EngineText", "此电子书旁有冲突副本，可用“电子书 → 合并冲突副本…”合并!"),
    QT_TRANSLATE_NOOP("EngineText", "已合并冲突副本，保存后副本移入备份文件夹!"),
    QT_TRANSLATE_NOOP("EngineText", "冲突副本无法用当前密码打开，未合并!"),
    QT_TRANSLATE_NOOP("EngineText", "冲突副本已损坏，未合并!"),
    QT_TRANSLATE_NOOP("EngineText", "冲突副本不完整，可能还没同步完，未合并!"),
    QT_TRANSLATE_NOOP("EngineText", "已按UTF-8编码导入!"),
    QT_TRANSLATE_NOOP("EngineText", "已按GBK编码导入!"),
    QT_TRANSLATE_NOOP("EngineText", "已按UTF-16编码导入!"),
    QT_TRANSLATE_NOOP("EngineText", "已按BIG5编码导入!"),
    QT_TRANSLATE_NOOP("EngineText", "已恢复未保存的修改，请保存!"),
    QT_TRANSLATE_NOOP("EngineText", "右键资料列表可新建资料"),
    QT_TRANSLATE_NOOP("EngineText", "已锁定，输入密码解锁!"),
    QT_TRANSLATE_NOOP("EngineText", "密码不正确，仍然锁定!"),
    QT_TRANSLATE_NOOP("EngineText", "已解锁!"),
    QT_TRANSLATE_NOOP("EngineText", "以下文件未导入:"),
};

// Texts that a file name, a number or a fingerprint follows: the leading part is translated and
// the rest kept.
constexpr const char* kLeadingParts[] = {
    QT_TRANSLATE_NOOP("EngineText", "新建电子书失败: "),
    QT_TRANSLATE_NOOP("EngineText", "读取文件失败: "),
    QT_TRANSLATE_NOOP("EngineText", "文件含有NUL字节，不是文本文件: "),
    QT_TRANSLATE_NOOP("EngineText", "文件不是有效的UTF-8文本，请选择其他编码: "),
    QT_TRANSLATE_NOOP("EngineText", "文件不是有效的UTF-16文本: "),
    QT_TRANSLATE_NOOP("EngineText", "文件不是有效的BIG5文本，请选择其他编码: "),
    QT_TRANSLATE_NOOP("EngineText", "文件不是有效的GBK文本，请选择其他编码: "),
    QT_TRANSLATE_NOOP("EngineText", "已导入，但编码难以确定，可在导入对话框中另选: "),
    QT_TRANSLATE_NOOP("EngineText", "文件夹不导入: "),
    QT_TRANSLATE_NOOP("EngineText", "写入文件失败: "),
    QT_TRANSLATE_NOOP("EngineText", "当前的密钥指纹: "),
    QT_TRANSLATE_NOOP("EngineText", "当前电子书指纹: "),
    QT_TRANSLATE_NOOP("EngineText", "当前的密钥校验: "),
    QT_TRANSLATE_NOOP("EngineText", "已另存为副本: "),
    QT_TRANSLATE_NOOP("EngineText", "已合并并保存，两边都改过的资料保留了两份: "),
    QT_TRANSLATE_NOOP("EngineText", "已打开备份: "),
    QT_TRANSLATE_NOOP("EngineText", "已恢复备份，保存后成为最新版本: "),
    QT_TRANSLATE_NOOP("EngineText", "电子书文件已改变，未保存的修改无法恢复，已保留为: "),
};

// Said after a fingerprint: the kind of the book's cipher.
constexpr const char* kTrailingParts[] = {
    QT_TRANSLATE_NOOP("EngineText", "  经典加密"),
    QT_TRANSLATE_NOOP("EngineText", "  强加密"),
};

// The question before a book is deleted, naming it.
constexpr char kConfirmDelete[] = QT_TRANSLATE_NOOP("EngineText", "确认要删除电子书“%1”吗？");

// A list of titles cut short: the first few, then how many in all (engine/kept_twice.h).
constexpr char kMoreTitles[] = QT_TRANSLATE_NOOP("EngineText", "%1等%2条");

// The length of a record's text: "共" n "个字节".
constexpr char kByteCount[] = QT_TRANSLATE_NOOP("EngineText", "共%1个字节");

// Qt hands back the source text itself when no installed translator has an entry for it.
// TranslateLine relies on this to tell a hit from a miss.
QString Translate(const char* source) {
  return QCoreApplication::translate(kContext, source);
}

// Expects a single line: the "." in the patterns below does not match a line break, which is why
// TranslateEngineText splits first.
QString TranslateLine(const QString& text) {
  // The lookup takes UTF-8, like the literals in the tables. The bytes are held in a variable
  // because constData() points into them.
  const QByteArray utf8 = text.toUtf8();
  const QString whole = Translate(utf8.constData());
  // An unchanged result means there is no entry, or one equal to its source; going on is harmless
  // in both cases. An entry with %1 and %2 is found here only while these are not yet filled in.
  if (whole != text) return whole;
  for (const char* part : kLeadingParts) {
    const QString head = QString::fromUtf8(part);
    // Something must follow the leading part. The bare part is an entry of its own in the same
    // context, so the whole lookup above has already tried it.
    if (text.startsWith(head) && text.size() > head.size()) {
      QString rest = text.mid(head.size());
      for (const char* tail : kTrailingParts) {
        const QString kind = QString::fromUtf8(tail);
        // Cuts the Chinese ending off and puts its translation there. For "当前的密钥指纹: AB12  强加密" the
        // rest is "AB12  强加密"; "AB12" is kept and only the ending is translated. The two spaces
        // belong to the table entry.
        if (rest.endsWith(kind)) rest = rest.left(rest.size() - kind.size()) + Translate(tail);
      }
      // The greedy first group runs to the last "等", so a title that itself contains such a phrase
      // stays whole and only the final count is taken. Being static, the pattern is compiled once.
      static const QRegularExpression more_titles(QStringLiteral("^(.*)等(\\d+)条$"));
      if (const QRegularExpressionMatch m = more_titles.match(rest); m.hasMatch()) {
        // For "甲、乙等5条" the captures are "甲、乙" and "5". Giving both to one arg() call fills them in
        // a single pass, so a "%2" inside a title is not taken for a place to fill; two chained
        // calls would do that.
        rest = Translate(kMoreTitles).arg(m.captured(1), m.captured(2));
      }
      return Translate(part) + rest;
    }
  }
  // The same wording as kConfirmDelete with a group in place of %1, so the two must change
  // together. The anchors and the greedy group keep a name whole even if it contains a closing
  // quote.
  static const QRegularExpression delete_book(QStringLiteral("^确认要删除电子书“(.*)”吗？$"));
  if (const QRegularExpressionMatch m = delete_book.match(text); m.hasMatch()) {
    return Translate(kConfirmDelete).arg(m.captured(1));
  }
  // Pairs with kByteCount in the same way: "共128个字节" captures "128", which goes into the
  // translated sentence as it stands, without number formatting.
  static const QRegularExpression byte_count(QStringLiteral("^共(\\d+)个字节$"));
  if (const QRegularExpressionMatch m = byte_count.match(text); m.hasMatch()) {
    return Translate(kByteCount).arg(m.captured(1));
  }
  return text;
}

}  // namespace

QString TranslateEngineText(const QString& text) {
  if (!text.contains(QLatin1Char('\n'))) return TranslateLine(text);
  // split() keeps empty parts, so blank lines survive and join() restores the same number of line
  // breaks. One unknown line does not stop the others from being translated.
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) line = TranslateLine(line);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace vev::app

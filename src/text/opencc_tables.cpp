/*
 * Reads a dictionary through OpenCC's own loader: a small JSON configuration names the file, and
 * the lexicon of the resulting conversion is walked entry by entry.
 */
#include "text/opencc_tables.h"

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/Lexicon.hpp>

namespace vev::text {

void ForEachTableEntry(const char* table_file,
                       const std::function<void(std::string_view key,
                                                const std::vector<std::string>& values)>& entry) {
  const std::string file(table_file);
  // The name goes in unescaped, so it must hold no quote or backslash. The file serves as
  // segmentation and as conversion, but only the conversion chain is walked below.
  const std::string json = R"({"name":"table","segmentation":{"type":"mmseg","dict":{"type":)"
                           R"("ocd2","file":")" +
                           file +
                           R"("}},"conversion_chain":[{"dict":{"type":)"
                           R"("ocd2","file":")" +
                           file + R"("}}]})";
  opencc::Config config;
  const opencc::ConverterPtr converter = config.NewFromString(json, "");
  for (const opencc::ConversionPtr& conversion :
       converter->GetConversionChain()->GetConversions()) {
    for (const auto& item : *conversion->GetDict()->GetLexicon()) {
      entry(item->Key(), item->Values());
    }
  }
}

}  // namespace vev::text

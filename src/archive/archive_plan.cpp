// Which sources are archives or compressed streams, and the -o DIR an archive's songs need.
#include "archive/archive_plan.h"

#include "archive/archive_signature.h"

std::string classify_sources(Disk& disk, const Options& options, std::vector<Source>* sources) {
  if (options.raw) return "";
  for (Source& source : *sources) {
    if (source.path == "-") continue;  // read once, as it comes: searched as it is
    source.kind = classify_source(disk, source.path);
    if (source.kind == SourceKind::kPlain) continue;
    source.size = -1;  // the progress counts bytes decompressed, whose total is unknown
    if (source.kind == SourceKind::kCompressed) {
      source.named_after = without_compression_suffix(source.named_after);
    }
    if (source.kind == SourceKind::kArchive && !options.list && options.output_folder.empty()) {
      return "'" + source.path +
             "' is an archive: its members' songs need -o DIR (or -n to list them; --raw "
             "searches its bytes as they are)";
    }
  }
  return "";
}

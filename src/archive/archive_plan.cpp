// Which sources are archives or compressed streams, and the -o DIR an archive's songs need.
#include "archive/archive_plan.h"

#include "archive/archive_signature.h"

std::string classify_sources(Disk& disk, const Options& options, std::vector<Source>* sources) {
  if (options.raw) return "";
  for (Source& source : *sources) {
    // Standard input, a pipe or a device is read once, as it comes: searched as it is. A pipe
    // is no file of a size, and is left unopened until it is searched.
    if (source.path == "-" || source.size < 0) continue;
    const Classified classified = classify_source(disk, source.path);
    source.kind = classified.kind;
    source.unread = classified.failure;
    source.unread_error = classified.error;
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

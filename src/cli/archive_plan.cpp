// Which sources are archives or compressed streams, and the -o DIR an archive's songs need.
#include "cli/archive_plan.h"

#include "archive_rules/archive_signature.h"
#include "cli/run_failure.h"
#include "platform/path_rules.h"
#include "platform/platform.h"

namespace sngcut {

SourcePlace place_of(const Source& source) {
  return {source.path, source.walk_root, source.names_below,
          source.listed_known ? &source.listed : nullptr};
}

std::string classify_sources(Disk& disk, const ArchivePlanSettings& settings,
                             std::vector<Source>* sources) {
  // An archive's members' songs go below -o DIR, or nowhere with -n: without either they have
  // nowhere to go, which stops a file before anything is read, and a stream at its first bytes.
  const bool members_have_a_place = settings.list || !settings.output_folder.empty();
  const StreamPolicy stream = settings.raw           ? StreamPolicy::kAsBytes
                              : members_have_a_place ? StreamPolicy::kUnpack
                                                     : StreamPolicy::kUnpackNoMembers;
  for (Source& source : *sources) source.stream = stream;
  if (settings.raw) return "";
  const bool several = sources->size() > 1;
  for (Source& source : *sources) {
    // Standard input or a pipe is read once, as it comes, and left unopened until it is
    // searched: the run tells from its first bytes what it is (walk_stream). One that the walk
    // could not reach already says why it is not searched.
    if (source.failure || source.path == "-" || source.size < 0) continue;
    const Classified classified = classify_source(disk, place_of(source));
    source.kind = classified.kind;
    if (classified.failure != RunFailure::kNone) {
      // A read that failed is said as such, bytes libarchive can't read as what they begin as
      // with its reason; anything else as a source that can't be opened.
      const RunFailure kind = classified.failure == RunFailure::kReadFailed ||
                                      classified.failure == RunFailure::kNotSearched
                                  ? classified.failure
                                  : RunFailure::kCantOpenSource;
      source.failure = {kind, source.path, classified.error, classified.detail,
                        classified.unsearched};
    }
    if (source.kind == SourceKind::kPlain) continue;
    source.size = -1;  // the progress counts bytes decompressed, whose total is unknown
    if (source.kind == SourceKind::kCompressed) {
      source.named_after = without_compression_suffix(source.named_after);
    }
    // Like a folder's tree, an archive's members, or a compressed stream's songs, go below DIR;
    // with several sources each given one keeps a folder of its own, named as it is, so that
    // the members of two archives never meet.
    if (several && source.names_below.empty() && !settings.output_folder.empty()) {
      source.output_folder = join_path(settings.output_folder,
                                       last_path_name(source.path, platform::kFolderSeparators),
                                       platform::kFolderSeparators);
    }
    if (source.kind == SourceKind::kArchive && !members_have_a_place) {
      return "'" + source.path + "' is an archive" + searched_by(Unsearched::kArchiveMembers);
    }
  }
  return "";
}

}  // namespace sngcut

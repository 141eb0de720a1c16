// Whether a path in the zip stays below the folder it is unpacked into, by the rules the command
// line applies to an archive's members (src/archive/member_path.cpp): a picked file's name may
// hold anything its system allows, "..\..\x" on Linux, and an unzip on Windows would follow it.
// Returns { safe, path, reason }: the path's parts joined by "/" with no "." or empty part, or
// why it is refused.
export function checkMemberPath(given) {
  const refused = (reason) => ({ safe: false, path: "", reason });
  if (given === "") return refused("has no name");
  if (given.startsWith("/")) return refused("has an absolute path");
  if (given.includes("\\")) return refused("has a backslash in its path");
  if (given.length >= 2 && given[1] === ":") return refused("has a drive letter");
  if (given.includes("\0")) return refused("has a zero byte in its path");
  const parts = given.split("/");
  if (parts.includes("..")) return refused("has '..' in its path");
  const path = parts.filter((part) => part !== "" && part !== ".").join("/");
  return path === "" ? refused("has no name") : { safe: true, path, reason: "" };
}

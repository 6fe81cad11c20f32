#pragma once

#include "base/lang/Throwable.hpp"

namespace resolver::jvm {

// A JVM that could not be provisioned: the index, the id or the archive.
ZELK_FAILURE_TYPE(JvmException, zelk::lang::Exception, "resolver.jvm.JvmException");
// The index lists no JVM for the id: "JVM <id> not found in index: <reason>".
ZELK_FAILURE_TYPE(JvmNotFoundInIndex, JvmException, "resolver.jvm.JvmNotFoundInIndex");
// An index that is not valid JSON of the expected shape.
ZELK_FAILURE_TYPE(MalformedJvmIndex, JvmException, "resolver.jvm.MalformedJvmIndex");
// An archive that is damaged, of an unknown kind, or holds entries that would
// land outside the folder it is unpacked into.
ZELK_FAILURE_TYPE(ArchiveException, zelk::lang::IOException, "resolver.jvm.ArchiveException");
// Content refused because it would land outside the folder: never retried.
ZELK_FAILURE_TYPE(UnsafeArchiveException, ArchiveException, "resolver.jvm.UnsafeArchiveException");
// Content that could not be written where it is unpacked (a full disk, say):
// another download would not help, so it is never retried.
ZELK_FAILURE_TYPE(UnpackWriteException, ArchiveException, "resolver.jvm.UnpackWriteException");

}  // namespace resolver::jvm

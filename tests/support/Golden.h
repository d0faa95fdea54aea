#pragma once
// Stored bytes that a writer must keep producing. Setting VELMORA_UPDATE_GOLDEN=1 rewrites the stored file
// instead of comparing, for a deliberate format change.

#include <string>

namespace vl::test {

// Compares bytes with tests/data/<name>; a difference names the first differing offset.
void expectGoldenBytes(const std::string& bytes, const std::string& name);

} // namespace vl::test

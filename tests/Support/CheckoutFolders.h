#pragma once
// Folders of the checkout that the tests read from disk. They live in one unit that the build writes, so that no
// other unit's compile line carries the checkout's path and the compiler cache serves a clone at another path.
namespace tarn::test {

// tests/data: inputs read from disk (the shared-parameter description, compiled beside its source).
const char *testDataFolder();
// tests/fuzz: the fuzz targets' seed corpora and regressions.
const char *fuzzFolder();

} // namespace tarn::test

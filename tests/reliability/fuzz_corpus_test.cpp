// Every input kept in tests/fuzz-corpus/ (the fuzzers' seeds and each input that once
// made a reader fail) read again through the checks the fuzzers apply, in every build
// of the tests, the sanitizer build included.

#include "fuzz/checks.h"
#include "fuzz/sheetchecks.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

namespace {

struct Reader {
    const char* folder;
    const char* (*check)(std::string_view);
};

const Reader kReaders[] = {
    {"worksheet", fuzzcheck::worksheetFile},
    {"worksheet_head", fuzzcheck::worksheetAfterHead},
    {"num", fuzzcheck::numFile},
    {"settings", fuzzcheck::settingsFile},
    {"filelist", fuzzcheck::fileListFile},
    {"jpeg", fuzzcheck::jpegFile},
    {"xlsx", fuzzcheck::xlsxFile},
    {"ods", fuzzcheck::odsFile},
    {"csv", fuzzcheck::csvFile},
};

class KeptFuzzInputs : public ::testing::TestWithParam<Reader> {};

} // namespace

TEST_P(KeptFuzzInputs, AreReadWithoutFault) {
    const Reader& reader = GetParam();
    const QDir folder(QStringLiteral(KOKOELMO_FUZZ_CORPUS "/") + reader.folder);
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no inputs in " << folder.path().toStdString();
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        const char* fault = reader.check(std::string_view(bytes.constData(), size_t(bytes.size())));
        EXPECT_EQ(fault, nullptr) << name.toStdString() << ": " << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, KeptFuzzInputs, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                             return std::string(info.param.folder);
                         });

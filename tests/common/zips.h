#pragma once
// Zip packages made in a test, entry by entry (libzip, deflated): the .xlsx and .ods
// files of the reading tests, generated rather than stored.

#include <QByteArray>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <zip.h>

inline std::string zipOf(std::initializer_list<std::pair<const char*, QByteArray>> entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        EXPECT_GE(zip_file_add(archive, name, source, 0), 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    std::string bytes;
    EXPECT_EQ(zip_source_open(target), 0);
    char chunk[65536];
    for (zip_int64_t n; (n = zip_source_read(target, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, size_t(n));
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

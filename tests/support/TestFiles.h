#pragma once

#include <QByteArray>
#include <QString>

// The whole content of the file at `path`, or nothing when it cannot be read.
QByteArray ReadBytes(const QString& path);

// Replaces the file at `path` with `bytes`; false when any of them could not be written.
bool WriteBytes(const QString& path, const QByteArray& bytes);

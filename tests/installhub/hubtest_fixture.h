#pragma once
// The install centre's test surroundings: a fresh common data folder holding "Qovra Player/", a
// program folder, a registry store file of its own, message boxes answered and recorded, and a
// setup built with the shared test key.

#include "installhub/mainunit.h"
#include "utilities/msgdlgunit.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace hubtest {

class HubTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A setup with the shared test key, the two given mirror bases, this test's program folder
    // and a fixed seed.
    qovrahub::THubSetup Setup(const QByteArray& base1, const QByteArray& base2) const;
    // A main window on Setup(base1, base2).
    std::unique_ptr<qovrahub::TMainForm> MakeForm(const QByteArray& base1 = "http://127.0.0.1:9/",
                                                  const QByteArray& base2 = "http://127.0.0.1:9/");

    // The cache folder of a form made by MakeForm.
    QString Cache() const { return dataFolder_ + QStringLiteral("Cache/"); }
    // Writes the deciphered list file as a download would.
    void WriteListFile(const QList<QByteArray>& lines) const;
    // Texts of the message boxes shown so far.
    QStringList Messages() const;

    // How boxes are answered (default: OK for OK boxes, Yes for Yes/No boxes).
    std::function<int(MessageDialogRequest&)> answer_;
    QList<MessageDialogRequest> shown_;

    QString commonData_;    // stands for the common application data folder
    QString dataFolder_;    // commonData_ + "Qovra Player/"
    QString programFolder_; // the program folder handed to the form

private:
    QByteArray savedDataHome_;
    MessageDialogAnswerer previous_;
};

// Writes a registry text value (creating the key).
void WriteRegistryText(HKEY root, const QByteArray& keyPath, const QByteArray& name,
                       const QByteArray& value);
// Creates a key (without values).
void CreateRegistryKey(HKEY root, const QByteArray& keyPath);

} // namespace hubtest

/* SPDX-License-Identifier: GPL-3.0-or-later */
// The clone's two threads as Qt threads: the reader and the writer of migration_copy.h, reporting
// through signals. Each stops at its next step when told; deleting one stops it and waits for it.
#pragma once

#include <QString>
#include <QThread>
#include <memory>

#include "work/migration_copy.h"

class ReadThread : public QThread {
    Q_OBJECT

public:
    ReadThread(std::shared_ptr<migration::ChunkRing> ring, migration::SourceJob job, QObject *parent = nullptr);
    ~ReadThread() override;

signals:
    void sigReadFail();

public slots:
    // The writer has ended early: the reader ends too.
    void writeThreadFail();

protected:
    void run() override;

private:
    migration::CopyReader reader_;
};

class WriteThread : public QThread {
    Q_OBJECT

public:
    WriteThread(std::shared_ptr<migration::ChunkRing> ring, migration::TargetJob job, QObject *parent = nullptr);
    ~WriteThread() override;

    // Why the writer failed; read after sigWriteFail().
    migration::WriteFailure failure() const { return writer_.failure(); }
    QString busyPartition() const { return QString::fromStdString(writer_.busyPartition()); }
    quint64 firstDifference() const { return writer_.firstDifference(); }
    bool targetTouched() const { return writer_.touched(); }

signals:
    void sigProgressUpdate(float progress);
    void sigVerifyProgress(float progress);
    void sigWriteFail();
    void sigWriteFinish();

public slots:
    // The reader has ended early: the writer ends too.
    void readThreadFail();

protected:
    void run() override;

private:
    migration::CopyWriter writer_;
};

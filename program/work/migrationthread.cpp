// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/migrationthread.h"

#include "debuglog.h"
#include "trace.h"

ReadThread::ReadThread(std::shared_ptr<migration::ChunkRing> ring, migration::SourceJob job, QObject *parent)
    : QThread(parent), reader_(std::move(ring), std::move(job))
{
    TW_TRACE("SysMigration/migrationthread", "ReadThread::ReadThread");
}

// Stopping and waiting must happen here: reader_ is destroyed right after this body, before the
// QThread base, while run() may still be using it.
ReadThread::~ReadThread()
{
    reader_.stop();
    wait();
}

// As a slot of the QThread object it belongs to the thread that created the object, so a queued
// call arrives while run() is still busy in reader_.run().
void ReadThread::writeThreadFail()
{
    qCDebug(lcTarnwell) << "writeThreadFail";
    reader_.stop();
}

void ReadThread::run()
{
    TW_TRACE("SysMigration/migrationthread", "ReadThread::run");
    // Only a real failure is signalled. A reader that was stopped ends silently, so a writer's
    // failure does not come back as a read error.
    if (reader_.run() == migration::Result::Failed) {
        qCDebug(lcTarnwell) << "readFromDisk2Buf err";
        emit sigReadFail();
    }
}

WriteThread::WriteThread(std::shared_ptr<migration::ChunkRing> ring, migration::TargetJob job, QObject *parent)
    : QThread(parent), writer_(
                           std::move(ring), std::move(job), [this](float p) { emit sigProgressUpdate(p); },
                           [this](float p) { emit sigVerifyProgress(p); })
{
    TW_TRACE("SysMigration/migrationthread", "WriteThread::WriteThread");
}

WriteThread::~WriteThread()
{
    writer_.stop();
    wait();
}

void WriteThread::readThreadFail()
{
    qCDebug(lcTarnwell) << "readThreadFail";
    writer_.stop();
}

void WriteThread::run()
{
    qCDebug(lcTarnwell) << "WriteThread: start";
    switch (writer_.run()) {
    case migration::Result::Done:
        qCDebug(lcTarnwell) << "WriteThread: write finish";
        emit sigWriteFinish();
        break;
    case migration::Result::Failed:
        qCDebug(lcTarnwell) << "WriteThread: failed at step" << static_cast<int>(writer_.failure());
        emit sigWriteFail();
        break;
    // No result signal here; a listener learns of a stopped writer through QThread::finished
    // alone.
    case migration::Result::Stopped:
        qCDebug(lcTarnwell) << "WriteThread: WriteThread exit id:" << QThread::currentThreadId();
        break;
    }
}

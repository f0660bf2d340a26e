// SPDX-License-Identifier: GPL-3.0-or-later
#include "work/migrationthread.h"

#include "trace.h"

ReadThread::ReadThread(std::shared_ptr<migration::ChunkRing> ring, migration::SourceJob job, QObject *parent)
    : QThread(parent), reader_(std::move(ring), std::move(job))
{
    TW_TRACE("SysMigration/migrationthread", "ReadThread::ReadThread");
}

ReadThread::~ReadThread()
{
    reader_.stop();
    wait();
}

void ReadThread::writeThreadFail()
{
    qDebug() << "writeThreadFail";
    reader_.stop();
}

void ReadThread::run()
{
    TW_TRACE("SysMigration/migrationthread", "ReadThread::run");
    if (reader_.run() == migration::Result::Failed) {
        qDebug() << "readFromDisk2Buf err";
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
    qDebug() << "readThreadFail";
    writer_.stop();
}

void WriteThread::run()
{
    qDebug() << "WriteThread: start";
    switch (writer_.run()) {
    case migration::Result::Done:
        qDebug() << "WriteThread: write finish";
        emit sigWriteFinish();
        break;
    case migration::Result::Failed:
        qDebug() << "WriteThread: failed at step" << static_cast<int>(writer_.failure());
        emit sigWriteFail();
        break;
    case migration::Result::Stopped:
        qDebug() << "WriteThread: WriteThread exit id:" << QThread::currentThreadId();
        break;
    }
}

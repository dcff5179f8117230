#include "audio-engine/AudioFileThread.h"

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioPlatform.h"

namespace vireo {

namespace {

constexpr const char* kFileThreadName = "Vireo audio file service";
constexpr int32_t kFileThreadPriority = 1;
// Room for a fill's call chain down to the kinds' reads (and the sanitizers' frames).
constexpr uint32_t kFileThreadStackBytes = 0x10000;
constexpr int32_t kFileThreadPeriodMs = 10;

void fileThreadBody(void* userData) {
    static_cast<AudioFileThread*>(userData)->service();
}

} // namespace

AudioFileThread::AudioFileThread() {
    node.owner = this;
}

AudioFileThread::~AudioFileThread() {
    if (lock)
        AudioPlatform::deleteCriticalSection(lock, false);
}

AudioEngineResult AudioFileThread::start(int32_t threadKind, bool ownedByFile, AudioEngineSystem* owner) {
    kind = threadKind;
    dedicated = ownedByFile;
    AudioEngineResult result = AudioPlatform::createCriticalSection(&lock, false);
    if (result != kAudioResultOk)
        return result;
    result = thread.start(kFileThreadName, fileThreadBody, this, kFileThreadPriority, 0,
                          kFileThreadStackBytes, false, kFileThreadPeriodMs, owner);
    if (result != kAudioResultOk) {
        AudioPlatform::deleteCriticalSection(lock, false);
        lock = nullptr;
        return result;
    }
    running = 1;
    AudioLockScope scope(audioEngineGlobals().fileThreadLock);
    node.owner = this;
    node.insertBefore(&audioEngineGlobals().fileThreads);
    return kAudioResultOk;
}

void AudioFileThread::release(AudioFileThread* fileThread) {
    if (!fileThread)
        return;
    {
        AudioLockScope scope(audioEngineGlobals().fileThreadLock);
        fileThread->node.unlink();
    }
    fileThread->running = 0;
    fileThread->thread.stop();
    // Files still open (sounds that outlive the last system) read their blocks themselves from now on.
    {
        AudioLockScope scope(fileThread->lock);
        while (!fileThread->files.isAlone()) {
            auto* file = static_cast<AudioEngineFile*>(fileThread->files.next->owner);
            file->threadNode.unlink();
            file->threadNode.owner = file;
            file->abandonServiceThread();
        }
    }
    audioDelete(fileThread);
}

void AudioFileThread::addFile(AudioEngineFile* file) {
    AudioLockScope scope(lock);
    file->threadNode.owner = file;
    file->threadNode.insertBefore(&files);
}

void AudioFileThread::removeFile(AudioEngineFile* file) {
    AudioLockScope scope(lock);
    // A walk that was to visit this file next visits its successor instead.
    if (nextNode == &file->threadNode)
        nextNode = file->threadNode.next;
    file->threadNode.unlink();
    file->threadNode.owner = file;
}

void AudioFileThread::service() {
    if (!running)
        return;
    AudioLockScope scope(lock);
    for (AudioEngineListNode* at = files.next; at != &files; at = nextNode) {
        nextNode = at->next;
        cursor = static_cast<AudioEngineFile*>(at->owner);
        // The fill runs outside the lock, so a reader's close is never held up by another file's read; the
        // file itself stays until its fill is counted off (its close waits for that).
        if (cursor->fillPending()) {
            AudioPlatform::leaveCriticalSection(lock);
            cursor->serviceFill();
            AudioPlatform::enterCriticalSection(lock);
        }
    }
    cursor = nullptr;
    nextNode = nullptr;
}

AudioEngineResult releaseAllFileThreads() {
    AudioEngineGlobals& globals = audioEngineGlobals();
    for (;;) {
        AudioFileThread* thread = nullptr;
        {
            AudioLockScope scope(globals.fileThreadLock);
            if (!globals.fileThreads.isAlone())
                thread = static_cast<AudioFileThread*>(globals.fileThreads.next->owner);
        }
        if (!thread)
            break;
        AudioFileThread::release(thread);
    }
    if (globals.fileAccessLock) {
        AudioPlatform::deleteCriticalSection(globals.fileAccessLock, false);
        globals.fileAccessLock = nullptr;
    }
    if (globals.fileThreadLock) {
        AudioPlatform::deleteCriticalSection(globals.fileThreadLock, false);
        globals.fileThreadLock = nullptr;
    }
    return kAudioResultOk;
}

} // namespace vireo

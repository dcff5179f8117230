#pragma once
// The threads that fill the read-ahead rings of buffered files in the background. Local files share one
// service thread; every network stream gets a thread of its own, so that a stalled connection never holds
// up another file's fills. A thread walks its files every 10 ms and reads the blocks their readers asked for,
// outside its lock.

#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineThread.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class AudioEngineFile;
class AudioEngineSystem;

// Thread kinds: the shared thread of local files and a network stream's own.
constexpr int32_t kAudioFileThreadShared = 5;
constexpr int32_t kAudioFileThreadDedicated = 3;

class AudioFileThread {
public:
    AudioFileThread();
    ~AudioFileThread();
    AudioFileThread(const AudioFileThread&) = delete;
    AudioFileThread& operator=(const AudioFileThread&) = delete;

    // Starts the thread and links it at the end of the process-wide list of file threads; on failure
    // nothing is left running and the platform's code is returned.
    AudioEngineResult start(int32_t threadKind, bool ownedByFile, AudioEngineSystem* owner);
    // Unlinks it from the process-wide list, stops the thread and frees the object.
    static void release(AudioFileThread* thread);
    // Links a buffered file into / out of the files this thread fills (under the thread's lock; a file
    // that leaves while the walk runs is passed over).
    void addFile(AudioEngineFile* file);
    void removeFile(AudioEngineFile* file);
    // One pass over the files: every requested block is read, outside the lock.
    void service();

    AudioEngineListNode node; // in AudioEngineGlobals' file thread list
    AudioEngineThread thread;
    std::atomic<int32_t> running{0};
    AudioEngineListNode files;
    // The file being serviced and the one after it (a file that leaves moves the latter on).
    AudioEngineFile* cursor = nullptr;
    AudioEngineListNode* nextNode = nullptr;
    struct AudioCriticalSection* lock = nullptr;
    int32_t kind = 0;
    bool dedicated = false;
};

// Releases every file thread of the process (the last system's shut-down), then the process-wide
// file-access lock. 0.
AudioEngineResult releaseAllFileThreads();

} // namespace vireo

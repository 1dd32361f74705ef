// Frames drawn by several processes at once. The scene is read once; then the process forks
// workers, each making its own GL context and drawing every n-th frame (Coin cannot draw from
// two threads of one process, and Mesa's software renderer turns the vertices of a frame on the
// thread that draws it). The workers report through one pipe; only the parent speaks to the user.
#pragma once

#include <functional>
#include <string>

// What a frame loop tells whoever runs it.
class CFrameSink {
public:
    virtual ~CFrameSink() = default;
    // Whether frame k (from 0) is still wanted: not once any frame has failed.
    virtual bool Wanted(long long k) = 0;
    // Frame k is whole in its place.
    virtual void Done(long long k) = 0;
    // One line for the user (a message of the renderer's).
    virtual void Say(const std::string& line) = 0;
    // Frame k (or, for k < 0, the drawing itself) failed: the line says why; status as the
    // program's. Does not return.
    [[noreturn]] virtual void Fail(long long k, int status, const std::string& line) = 0;
};

// Forks workers processes, each running draw(sink, index) with a sink that reports to this
// process, and prints what they say; progress(done) is called for each frame done. Returns 0
// when every worker ended well, else the status of the failure of the earliest frame, whose
// line was printed ("ovix-cli: "...): the first failure stops every worker, and the frames
// done (frameName(k) names frame k) are removed, as is what a worker that died was writing.
// Each worker dies with this process.
int RunFrameWorkers(int workers, const std::function<void(CFrameSink& sink, int index)>& draw,
                    const std::function<void(long long done)>& progress,
                    const std::function<std::string(long long k)>& frameName);

// How many workers are worth forking for count frames of pixels each, of a scene of sceneBytes,
// on this machine's processors: 1 (none forked) where the frames are cheap.
int FrameWorkersFor(long long count, long long pixels, long long sceneBytes);

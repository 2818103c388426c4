// A memory of what the EditorConfig library reads and compiles, for the thread that holds it.
#pragma once

#include <memory>

namespace morvantel::cli {

// While one lives on a thread, the EditorConfig library's look-ups on that thread read each
// .editorconfig and compile each section's glob once, and answer from what they kept afterwards:
// the files are taken to stay as they are while it lives. It must be destroyed on the thread that
// made it, after that thread's last look-up. In a build that links the library as a shared one,
// whose own calls cannot be routed here, it keeps nothing and every look-up reads anew.
class EditorConfigMemory {
public:
    EditorConfigMemory();
    ~EditorConfigMemory();
    EditorConfigMemory(const EditorConfigMemory&) = delete;
    EditorConfigMemory& operator=(const EditorConfigMemory&) = delete;

    struct Kept;

private:
    std::unique_ptr<Kept> m_kept;
    Kept* m_outer;  // the memory that was the thread's before this one
};

}  // namespace morvantel::cli

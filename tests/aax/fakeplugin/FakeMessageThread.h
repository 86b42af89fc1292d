// fakeplugin::FakeMessageThread: the fake plug-in's framework: a queue of tasks that run only on
// the thread that started it, while the host runs the message loop. Any thread may post.
#ifndef FAKEPLUGIN_FAKEMESSAGETHREAD_H
#define FAKEPLUGIN_FAKEMESSAGETHREAD_H

#include <functional>

namespace fakeplugin {

/** Queues a task for the message thread. */
void PostToMessageThread(std::function<void()> task);

}  // namespace fakeplugin

#endif

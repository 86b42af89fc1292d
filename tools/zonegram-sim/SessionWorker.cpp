/*
 * Passes connections, messages and closings between the owner's thread and a server loop by queued
 * Messages. Owner calls pack their arguments into a command; the wake-up socket then makes the
 * inbox session run HandleCommands, which finds the target session by its ID and acts on it. News
 * travels the other way through Report. After construction mNumSessions is touched only by owner
 * calls and mServer only on the worker's thread, so neither has a lock.
 */
#include "SessionWorker.h"

#include <new>

#include "SignalSession.h"
#include "StreamSession.h"

namespace zonegramsim {

using zorbel::Message;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

// Commands of the owner, each with kReportSessionField except kAddConnectionCommand.
constexpr uint32 kAddConnectionCommand = zorbel::FourCC("wadd");  // "fd", kReportChannelField, kReportPeerField
constexpr uint32 kSendCommand = zorbel::FourCC("wsnd");           // + kReportMessageField
constexpr uint32 kCloseCommand = zorbel::FourCC("wcls");
constexpr char kDescriptorField[] = "fd";

// The server looks sessions up by text, so the number becomes plain decimal. The longest value,
// 4294967295, takes 10 characters plus the terminator and fits in buf.
String SessionIDText(uint32 sessionID) {
  char buf[16];
  snprintf(buf, sizeof(buf), "%u", sessionID);
  return String(buf);
}

// Builds reports as well as commands. The ID travels as an int32 and is cast back on reading, so
// 4294967295 goes as -1 and returns unchanged. The result is a null reference when memory runs
// out.
MessageRef MakeCommand(uint32 what, uint32 sessionID) {
  MessageRef m = zorbel::GetMessageFromPool(what);
  if ((m() == nullptr) || m()->AddInt32(kReportSessionField, static_cast<zorbel::int32>(sessionID)).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    return MessageRef();
  }
  return m;
}

}  // namespace

SessionWorker::SessionWorker() : zorbel::Thread(nullptr, true), mNumSessions(0), mServer(nullptr) {}

// The thread must end here, while the members its loop uses still exist.
SessionWorker::~SessionWorker() { ShutdownInternalThread(); }

status_t SessionWorker::AddConnection(zorbel::int32 fd, uint32 channel, const String& peer) {
  MessageRef command = zorbel::GetMessageFromPool(kAddConnectionCommand);
  // Stands when no command could be allocated, so that case also reaches the branch that closes
  // fd.
  status_t r = zorbel::kOutOfMemory;
  if (command()) {
    r = command()->AddInt32(kDescriptorField, fd);
    r |= command()->AddInt32(kReportChannelField, static_cast<zorbel::int32>(channel));
    r |= command()->AddString(kReportPeerField, peer);
  }
  if (r.IsOK()) r = SendMessageToInternalThread(command);
  if (r.IsError()) {
    (void)zorbel::GetSocketRefFromPool(fd, true);  // closes it
    return r;
  }
  // Counted only once the command is queued; a connection refused above therefore gets no closed
  // report to balance.
  mNumSessions++;
  return zorbel::kOK;
}

status_t SessionWorker::SendToSession(uint32 sessionID, const MessageRef& msg) {
  MessageRef command = MakeCommand(kSendCommand, sessionID);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(command());
  ZRETURN_ON_ERROR(command()->AddMessage(kReportMessageField, msg));
  return SendMessageToInternalThread(command);
}

status_t SessionWorker::CloseSession(uint32 sessionID) {
  MessageRef command = MakeCommand(kCloseCommand, sessionID);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(command());
  return SendMessageToInternalThread(command);
}

void SessionWorker::Report(uint32 what, uint32 sessionID, const MessageRef& optMessage, uint32 channel,
                           const String* optPeer) {
  MessageRef report = MakeCommand(what, sessionID);
  if (report() == nullptr) return;
  status_t r;
  if (optMessage()) r |= report()->AddMessage(kReportMessageField, optMessage);
  // Decided by the kind of report, not by the value, so channel 0 is sent too.
  if (what == kSessionOpenedReport) r |= report()->AddInt32(kReportChannelField, static_cast<zorbel::int32>(channel));
  if (optPeer) r |= report()->AddString(kReportPeerField, *optPeer);
  if (r.IsOK()) r = SendMessageToOwner(report);
  if (r.IsError()) ZWARN_OUT_OF_MEMORY;
}

void SessionWorker::InternalThreadEntry() {
  zorbel::ReflectServer server;
  server.SetDoLogging(false);
  mServer = &server;
  // The inbox sits on the thread's own wake-up socket, so queued commands interrupt the same loop
  // that serves the connections.
  zorbel::AbstractReflectSessionRef inbox(new (std::nothrow) SignalSession([this]() { HandleCommands(); }));
  if (inbox() && server.AddNewSession(inbox, GetInternalThreadWakeupSocket()).IsOK()) (void)server.ServerProcessLoop();
  server.Cleanup();
  mServer = nullptr;
}

void SessionWorker::HandleCommands() {
  MessageRef command;
  // Drains the queue without waiting, since one wake-up may stand for several commands.
  while (WaitForNextMessageFromOwner(command, 0) >= 0) {
    // A null Message asks the thread to stop; commands queued behind it are not run.
    if (command() == nullptr) {
      mServer->EndServer();
      return;
    }
    switch (command()->What()) {
      case kAddConnectionCommand: AddSession(*command()); break;
      case kSendCommand: {
        zorbel::AbstractReflectSessionRef session = FindSession(*command());
        MessageRef msg;
        if (session() && command()->FindMessage(kReportMessageField, msg).IsOK()) (void)session()->AddOutgoingMessage(msg);
        break;
      }
      case kCloseCommand: {
        zorbel::AbstractReflectSessionRef session = FindSession(*command());
        if (session()) session()->EndSession();
        break;
      }
      default: break;
    }
  }
}

void SessionWorker::AddSession(const Message& command) {
  zorbel::int32 fd = -1, channel = 0;
  (void)command.FindInt32(kDescriptorField, fd);
  (void)command.FindInt32(kReportChannelField, channel);
  // Taken over before anything can fail, so an early return closes the descriptor.
  const zorbel::ConstSocketRef socket = zorbel::GetSocketRefFromPool(fd, true);
  zorbel::Ref<StreamSession> session(new (std::nothrow) StreamSession(*this, uint32(channel), command.GetString(kReportPeerField)));
  if (session() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    Report(kSessionClosedReport, 0);  // the count must still go down
    return;
  }
  if ((socket() == nullptr) || mServer->AddNewSession(zorbel::AbstractReflectSessionRef(session()), socket).IsError())
    session()->ReportClosed();
}

zorbel::AbstractReflectSessionRef SessionWorker::FindSession(const Message& command) const {
  zorbel::int32 sessionID = 0;
  if (command.FindInt32(kReportSessionField, sessionID).IsError()) return zorbel::AbstractReflectSessionRef();
  return mServer->GetSession(SessionIDText(static_cast<uint32>(sessionID)));
}

}  // namespace zonegramsim

/*
 * Turns logind's D-Bus signals into messages posted to the signed-up windows. The UI thread holds
 * at most one Listener, whose Connect adds the match rules and asks for logind's owner and the
 * session with blocking calls, and only then starts the thread. From there on that thread reads
 * the bus, and each signal goes through Filter to Heard, which checks where it came from and posts
 * through PostToAll. The threads share the window registry under its mutex and an atomic stop
 * flag. Dropping a Listener joins its thread, so the old one posts nothing after that.
 */
#include "host/ui/HostSystemEvents.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/ui/HostUiLog.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpDCheck.h"

namespace {

const char kLogindService[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kLogindManager[] = "org.freedesktop.login1.Manager";
const char kLogindSession[] = "org.freedesktop.login1.Session";
const char kProperties[] = "org.freedesktop.DBus.Properties";

// The signed-up windows; read by the listener's thread.
struct Registry {
    std::mutex mutex;
    std::vector<HostWindowHandle> windows;
};

// Made at first use. Each access to the list takes the mutex, as the listener's thread reads it
// while the UI thread changes it.
Registry& Windows() {
    static Registry registry;
    return registry;
}

void PostToAll(uint32_t message, uint32_t event) {
    Registry& r = Windows();
    // The lock is held over the posting, so once Unregister has returned no new event is posted to
    // that window; one already queued is not taken back. The mutex is not recursive, so Post must
    // not come back into the registry.
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const HostWindowHandle h : r.windows) {
        HostMessageQueue::Instance().Post(h, message, event, 0);
    }
}

struct ConnectionDeleter {
    void operator()(DBusConnection* c) const {
        // libdbus wants a private connection closed before its last reference is dropped, while a
        // shared one must not be closed by its user. Connect opens private ones only.
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionDeleter>;

struct MessageDeleter {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

// An error record freed with its scope.
struct Error {
    DBusError e;
    // libdbus needs the record initialised before it is passed in; freeing one that was never set
    // does nothing.
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    bool IsSet() const { return dbus_error_is_set(&e) != 0; }
};

// Calls a method with one argument and answers its one result of type `resultType` (a string or
// an object path); empty when the call or the answer failed.
std::string CallForName(DBusConnection* c, const char* service, const char* path,
                        const char* interface, const char* method, int type, const void* argument,
                        int resultType) {
    // `argument` is the address of the value, as libdbus expects: for a string the address of the
    // char pointer, not the pointer itself, and for a number the address of the number.
    Message call(dbus_message_new_method_call(service, path, interface, method));
    if (!call || !dbus_message_append_args(call.get(), type, argument, DBUS_TYPE_INVALID)) {
        return {};
    }
    Error error;
    // Blocks the caller for up to kCallTimeoutMs. Connect can make three of these calls on the UI
    // thread (the owner, the session by id, the session by process), so they alone can take 6
    // seconds.
    Message reply(dbus_connection_send_with_reply_and_block(
        c, call.get(), HostSystemEvents::kCallTimeoutMs, &error.e));
    const char* result = nullptr;
    if (!reply ||
        !dbus_message_get_args(reply.get(), &error.e, resultType, &result, DBUS_TYPE_INVALID)) {
        return {};
    }
    // The text belongs to the reply; it is copied into the returned string before the reply is
    // released.
    return result;
}

// The unique name of the client that owns `name` now; empty when none does.
std::string NameOwner(DBusConnection* c, const char* name) {
    return CallForName(c, DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner",
                       DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING);
}

// Asks logind's manager for a session object: GetSession(id) or GetSessionByPID(pid).
std::string AskSession(DBusConnection* c, const char* method, int type, const void* argument) {
    return CallForName(c, kLogindService, kLogindPath, kLogindManager, method, type, argument,
                       DBUS_TYPE_OBJECT_PATH);
}

// The program's session: XDG_SESSION_ID's, else the one this process belongs to.
std::string FindSession(DBusConnection* c) {
    if (const char* id = std::getenv("XDG_SESSION_ID"); id != nullptr && *id != '\0') {
        // An id that logind gives no session for is not final: the lookup goes on with the process
        // id.
        std::string path = AskSession(c, "GetSession", DBUS_TYPE_STRING, &id);
        if (!path.empty()) {
            return path;
        }
    }
    const dbus_uint32_t pid = static_cast<dbus_uint32_t>(::getpid());
    return AskSession(c, "GetSessionByPID", DBUS_TYPE_UINT32, &pid);
}

// The changed Active property of a PropertiesChanged signal; -1 when it did not change.
int ChangedActive(DBusMessage* m) {
    // The signal carries an interface name, a dictionary of changed properties with their values,
    // and a list of names without values, which is not read here. Active with true gives 1, with
    // false 0, and a dictionary without it -1. Each type is tested before the read, because the
    // iterator copies whatever is there without checking it against the target.
    DBusMessageIter args;
    if (!dbus_message_iter_init(m, &args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_STRING) {
        return -1;
    }
    const char* interface = nullptr;
    dbus_message_iter_get_basic(&args, &interface);
    // The session object can announce changes for other interfaces too; only the session's own has
    // the Active meant here.
    if (std::strcmp(interface, kLogindSession) != 0 || !dbus_message_iter_next(&args) ||
        dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) {
        return -1;
    }
    DBusMessageIter dict;
    dbus_message_iter_recurse(&args, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&dict, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) {
            continue;
        }
        const char* name = nullptr;
        dbus_message_iter_get_basic(&entry, &name);
        if (std::strcmp(name, "Active") != 0 || !dbus_message_iter_next(&entry)) {
            continue;
        }
        DBusMessageIter variant;
        // The value is wrapped in a variant, so it takes one more step inward to reach the
        // boolean.
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
            // A D-Bus boolean is read as 32 bits; a C++ bool here would be written past its end.
            dbus_bool_t active = FALSE;
            dbus_message_iter_get_basic(&variant, &active);
            return active ? 1 : 0;
        }
    }
    return -1;
}

// One connection to a system bus and the thread that reads it.
class Listener {
  public:
    ~Listener() {
        // The thread uses the members, so it has to end before they are destroyed, which happens
        // after this body. It sees the flag once its present wait of up to 100 ms is over. A
        // listener that failed to connect has no thread to join.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    bool Connect(const std::string& address) {
        Error error;
        DBusConnection* c = nullptr;
        if (address.empty()) {
            // A private connection is not shared with other libdbus users in the process, so
            // closing it later cuts nobody else off.
            c = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error.e);
        } else {
            c = dbus_connection_open_private(address.c_str(), &error.e);
            // dbus_bus_get_private registers with the bus by itself, but a connection opened by
            // address has to do it here before the bus will take its other messages.
            if (c != nullptr && !dbus_bus_register(c, &error.e)) {
                // connection_ does not own it yet, so the deleter's two steps are done by hand.
                dbus_connection_close(c);
                dbus_connection_unref(c);
                c = nullptr;
            }
        }
        if (c == nullptr) {
            HostUiLog::Write(std::string("no system bus for the power and session events: ") +
                             (error.IsSet() ? error.e.message : "unknown"));
            return false;
        }
        connection_.reset(c);
        // By default libdbus ends the whole process when a registered connection is lost.
        dbus_connection_set_exit_on_disconnect(c, FALSE);
        // Only logind speaks for the machine and the session: the bus passes on what its
        // name's owner sends, and the owner is followed (first asked, then told of changes)
        // so that a signal from any other client that still comes is refused.
        AddMatch("type='signal',sender='" + std::string(DBUS_SERVICE_DBUS) + "',interface='" +
                 DBUS_INTERFACE_DBUS + "',member='NameOwnerChanged',arg0='" + kLogindService + "'");
        // Asked after the rule for NameOwnerChanged is in place, so a change between the two is
        // not missed: its signal stays queued until the thread dispatches it and corrects owner_.
        owner_ = NameOwner(c, kLogindService);
        const std::string fromLogind =
            "type='signal',sender='" + std::string(kLogindService) + "',";
        AddMatch(fromLogind + "interface='" + kLogindManager + "',member='PrepareForSleep',path='" +
                 kLogindPath + "'");
        if (!owner_.empty()) {
            // The session is looked up once, here; FollowOwner later replaces owner_ but leaves
            // session_ as it is.
            session_ = FindSession(c);
        }
        if (!session_.empty()) {
            AddMatch(fromLogind + "interface='" + kLogindSession + "',path='" + session_ + "'");
            AddMatch(fromLogind + "interface='" + kProperties +
                     "',member='PropertiesChanged',path='" + session_ + "'");
        }
        // The filter, owner_ and session_ are set before the thread starts. Starting a thread
        // makes earlier writes visible to it, so they need no lock; moving the start up would lose
        // that.
        dbus_connection_add_filter(c, &Listener::Filter, this, nullptr);
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    const std::string& Session() const { return session_; }

  private:
    void AddMatch(const std::string& rule) {
        Error error;
        // Passing an error record makes the call wait for the bus's answer, so a refusal shows up
        // here. It is only logged, and the other rules still work.
        dbus_bus_add_match(connection_.get(), rule.c_str(), &error.e);
        if (error.IsSet()) {
            HostUiLog::Write("the system bus refused a match rule: " +
                             std::string(error.e.message));
        }
    }

    void Run() {
        // The 100 ms limit lets the loop look at stop_ even when the bus is quiet. The call
        // returns false once the connection is lost, which ends the thread too.
        while (!stop_ && dbus_connection_read_write_dispatch(connection_.get(), 100)) {
        }
    }

    static DBusHandlerResult Filter(DBusConnection*, DBusMessage* m, void* self) {
        static_cast<Listener*>(self)->Heard(m);
        // Heard only observes; the message goes on to libdbus's further handling whatever was made
        // of it.
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    void Heard(DBusMessage* m) {
        if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_SIGNAL) {
            return;
        }
        const char* sender = dbus_message_get_sender(m);
        const char* path = dbus_message_get_path(m);
        // Either field can be absent from a message, and the comparisons below need real strings.
        if (sender == nullptr || path == nullptr) {
            return;
        }
        // Comes before the owner check because the bus itself sends it, not logind. Its sender is
        // compared as well, since another client could emit a signal of the same name.
        if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
            if (std::strcmp(sender, DBUS_SERVICE_DBUS) == 0) {
                FollowOwner(m);
            }
            return;
        }
        // The bus stamps each message with the sender's unique name, such as ":1.5", so it is
        // compared with owner_ and not with logind's well-known name. While nobody owns that name,
        // everything from here on is refused.
        if (owner_.empty() || owner_ != sender) {
            return;
        }
        if (dbus_message_is_signal(m, kLogindManager, "PrepareForSleep")) {
            if (std::strcmp(path, kLogindPath) != 0) {
                return;
            }
            // logind sends true before the machine sleeps and false after it wakes.
            dbus_bool_t sleeping = FALSE;
            if (dbus_message_get_args(m, nullptr, DBUS_TYPE_BOOLEAN, &sleeping,
                                      DBUS_TYPE_INVALID)) {
                PostToAll(HostMsg::kPowerBroadcast,
                          sleeping ? HostPowerEvent::kSuspend : HostPowerEvent::kResumeSuspend);
            }
            return;
        }
        // Sessions of other users send the same signals from their own object paths. Without a
        // known session none of them count.
        if (session_.empty() || session_ != path) {
            return;
        }
        if (dbus_message_is_signal(m, kLogindSession, "Lock")) {
            PostToAll(HostMsg::kSessionChange, HostSessionEvent::kSessionLock);
        } else if (dbus_message_is_signal(m, kLogindSession, "Unlock")) {
            PostToAll(HostMsg::kSessionChange, HostSessionEvent::kSessionUnlock);
        } else if (dbus_message_is_signal(m, kProperties, "PropertiesChanged")) {
            const int active = ChangedActive(m);
            // -1 means that the change was about other properties, so nothing is posted.
            if (active >= 0) {
                PostToAll(HostMsg::kSessionChange, active != 0
                                                       ? HostSessionEvent::kConsoleConnect
                                                       : HostSessionEvent::kConsoleDisconnect);
            }
        }
    }

    // The bus's NameOwnerChanged: logind's name passed to another client (or to none).
    void FollowOwner(DBusMessage* m) {
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        // The arguments are read in order, so the former owner has to be taken to reach the new
        // one. The new one is empty when the name was given up, and Heard then refuses logind's
        // signals until a later change names an owner.
        if (dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                                  DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
            std::strcmp(name, kLogindService) == 0) {
            owner_ = after;
        }
    }

    Connection connection_;
    // Set by Connect, then only by the listener's thread.
    std::string owner_;  // the unique name that owns kLogindService; empty when none does
    // Written by Connect before the thread starts and not changed afterwards, so Session can read
    // it from the UI thread without a lock.
    std::string session_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Listening {
    std::unique_ptr<Listener> listener;
    bool tried = false;  // the first Register tried the environment's bus (or ListenOn ran)
};

Listening& State() {
    static Listening listening;
    return listening;
}

}  // namespace

void HostSystemEvents::Register(HostWindow& window) {
    XP_DCHECK(HostUiWait::IsUiThread());
    {
        Registry& r = Windows();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Windows that went away without Unregister are swept out here, so they do not pile up in
        // the list.
        r.windows.erase(std::remove_if(r.windows.begin(), r.windows.end(),
                                       [](HostWindowHandle h) { return !h.IsAlive(); }),
                        r.windows.end());
        if (std::find(r.windows.begin(), r.windows.end(), window.Handle()) == r.windows.end()) {
            r.windows.push_back(window.Handle());
        }
    }
    // The registry's lock is already released: ListenOn can block for seconds, and the new
    // listener's thread takes the same mutex to post. ListenOn sets `tried` even when it fails, so
    // a missing bus is not tried again for each window.
    if (!State().tried) {
        ListenOn({});
    }
}

void HostSystemEvents::Unregister(HostWindow& window) {
    Registry& r = Windows();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows.erase(std::remove(r.windows.begin(), r.windows.end(), window.Handle()),
                    r.windows.end());
}

bool HostSystemEvents::IsRegistered(const HostWindow& window) {
    Registry& r = Windows();
    std::lock_guard<std::mutex> lock(r.mutex);
    return std::find(r.windows.begin(), r.windows.end(), window.Handle()) != r.windows.end();
}

bool HostSystemEvents::ListenOn(const std::string& address) {
    XP_DCHECK(HostUiWait::IsUiThread());
    Listening& s = State();
    s.tried = true;
    // The old listener is joined before the new one connects, so two never post the same event. If
    // Connect then fails, none is left.
    s.listener.reset();
    auto listener = std::make_unique<Listener>();
    if (!listener->Connect(address)) {
        return false;
    }
    s.listener = std::move(listener);
    return true;
}

void HostSystemEvents::StopListening() {
    XP_DCHECK(HostUiWait::IsUiThread());
    State().tried = true;
    // The reset waits for the thread to end, so no bus event is posted once this returns.
    State().listener.reset();
}

bool HostSystemEvents::IsListening() {
    // Tells that a listener is held, whatever the state of its connection.
    return State().listener != nullptr;
}

std::string HostSystemEvents::SessionPathForTesting() {
    return State().listener ? State().listener->Session() : std::string();
}

void HostSystemEvents::InjectForTesting(uint32_t message, uint32_t event) {
    // Posts from the calling thread and needs no listener; the values are passed on unchecked.
    PostToAll(message, event);
}

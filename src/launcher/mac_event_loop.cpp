// The Mac's event loop: AppKit's shared application, an agent, with a delegate
// class made at run time through the Objective-C runtime's C interface. AppKit
// and the runtime are loaded here, so the launcher links only libSystem, and
// everything is looked up before anything is made: a lookup that fails leaves
// the process as it was. Every message goes through objc_msgSend cast to the
// exact type of its method; none returns a structure. What the events do is
// decided elsewhere: this file only passes them on.
#include "launcher/mac_event_loop.hpp"

#include <dispatch/dispatch.h>
#include <dlfcn.h>
#include <objc/NSObjCRuntime.h>
#include <objc/runtime.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace velandrix {

namespace {

constexpr const char* objcLibrary = "/usr/lib/libobjc.A.dylib";
constexpr const char* appKit = "/System/Library/Frameworks/AppKit.framework/AppKit";
constexpr const char* delegateClassName = "VelandrixApplicationDelegate";

// AppKit's and the Apple Event Manager's values; their headers are not at hand.
constexpr NSInteger accessoryActivationPolicy = 1;
constexpr NSUInteger anyEventMask = ~NSUInteger{0};
constexpr NSUInteger applicationDefinedEventType = 15;

constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return std::uint32_t(code[0]) << 24 | std::uint32_t(code[1]) << 16 |
           std::uint32_t(code[2]) << 8 | std::uint32_t(code[3]);
}
constexpr std::uint32_t coreEventClass = fourCharCode("aevt");
constexpr std::uint32_t quitApplicationEvent = fourCharCode("quit");

// NSPoint, passed by value.
struct Point {
    double x;
    double y;
};

// The runtime's functions, typed as its header declares them.
struct Runtime {
    decltype(&objc_getClass) getClass;
    decltype(&sel_registerName) selector;
    decltype(&objc_allocateClassPair) allocateClassPair;
    decltype(&class_addMethod) addMethod;
    decltype(&objc_registerClassPair) registerClassPair;
    void* msgSend;
};

// objc_msgSend once for each shape of message sent here.
struct Messages {
    // +sharedApplication, +new, +distantFuture, +sharedAppleEventManager
    id (*object)(id, SEL);
    // -finishLaunching, -drain
    void (*plain)(id, SEL);
    // -setDelegate:, -sendEvent:
    void (*withObject)(id, SEL, id);
    // -setActivationPolicy:
    BOOL (*withInteger)(id, SEL, NSInteger);
    // -nextEventMatchingMask:untilDate:inMode:dequeue:
    id (*nextEvent)(id, SEL, NSUInteger, id, id, BOOL);
    // +otherEventWithType:location:modifierFlags:timestamp:windowNumber:context:subtype:data1:data2:
    id (*otherEvent)(id, SEL, NSUInteger, Point, NSUInteger, double, NSInteger, id, short,
                     NSInteger, NSInteger);
    // -postEvent:atStart:
    void (*postEvent)(id, SEL, id, BOOL);
    // -setEventHandler:andSelector:forEventClass:andEventID:
    void (*setEventHandler)(id, SEL, id, SEL, std::uint32_t, std::uint32_t);
};

struct Classes {
    id object;
    id application;
    id pool;
    id date;
    id event;
    id appleEventManager;
};

struct Selectors {
    SEL sharedApplication;
    SEL setActivationPolicy;
    SEL setDelegate;
    SEL finishLaunching;
    SEL newObject;
    SEL drain;
    SEL distantFuture;
    SEL nextEvent;
    SEL sendEvent;
    SEL otherEvent;
    SEL postEvent;
    SEL sharedAppleEventManager;
    SEL setEventHandler;
    SEL shouldHandleReopen;
    SEL handleQuit;
};

// The process's one application, reached by the delegate's methods and by stop,
// which may come from another thread.
struct Application {
    Messages send;
    Classes classes;
    Selectors selectors;
    id defaultRunLoopMode;
    id application;
    DesktopEvents events;
    std::atomic<bool> stopRequested{false};
};

Application app;

template <class Symbol>
bool lookUp(void* library, const char* name, Symbol& symbol) {
    void* found = ::dlsym(library, name);
    symbol = reinterpret_cast<Symbol>(found);
    return found != nullptr;
}

bool lookUpRuntime(void* library, Runtime& runtime) {
    return lookUp(library, "objc_getClass", runtime.getClass) &&
           lookUp(library, "sel_registerName", runtime.selector) &&
           lookUp(library, "objc_allocateClassPair", runtime.allocateClassPair) &&
           lookUp(library, "class_addMethod", runtime.addMethod) &&
           lookUp(library, "objc_registerClassPair", runtime.registerClassPair) &&
           lookUp(library, "objc_msgSend", runtime.msgSend);
}

template <class Message>
void castTo(void* msgSend, Message& message) {
    message = reinterpret_cast<Message>(msgSend);
}

Messages messagesThrough(void* msgSend) {
    Messages send{};
    castTo(msgSend, send.object);
    castTo(msgSend, send.plain);
    castTo(msgSend, send.withObject);
    castTo(msgSend, send.withInteger);
    castTo(msgSend, send.nextEvent);
    castTo(msgSend, send.otherEvent);
    castTo(msgSend, send.postEvent);
    castTo(msgSend, send.setEventHandler);
    return send;
}

bool lookUpClasses(const Runtime& runtime, Classes& classes) {
    const std::pair<id*, const char*> wanted[] = {
        {&classes.object, "NSObject"},        {&classes.application, "NSApplication"},
        {&classes.pool, "NSAutoreleasePool"}, {&classes.date, "NSDate"},
        {&classes.event, "NSEvent"},          {&classes.appleEventManager, "NSAppleEventManager"}};
    for (const auto& [cls, name] : wanted) {
        *cls = reinterpret_cast<id>(runtime.getClass(name));
        if (*cls == nullptr) return false;
    }
    return true;
}

Selectors registerSelectors(const Runtime& runtime) {
    const auto sel = runtime.selector;
    return {sel("sharedApplication"),
            sel("setActivationPolicy:"),
            sel("setDelegate:"),
            sel("finishLaunching"),
            sel("new"),
            sel("drain"),
            sel("distantFuture"),
            sel("nextEventMatchingMask:untilDate:inMode:dequeue:"),
            sel("sendEvent:"),
            sel("otherEventWithType:location:modifierFlags:timestamp:windowNumber:context:"
                "subtype:data1:data2:"),
            sel("postEvent:atStart:"),
            sel("sharedAppleEventManager"),
            sel("setEventHandler:andSelector:forEventClass:andEventID:"),
            sel("applicationShouldHandleReopen:hasVisibleWindows:"),
            sel("handleQuitEvent:withReplyEvent:")};
}

// The window is the launcher's own, opened by the reopen it passes on: AppKit
// has nothing left to do.
BOOL shouldHandleReopen(id, SEL, id, BOOL) {
    app.events.reopen();
    return NO;
}

// Returning answers the quit: a logout goes on while the launcher closes.
void handleQuit(id, SEL, id, id) {
    app.events.quit();
}

// A BOOL's code in a method's type encoding, as this target defines BOOL.
constexpr const char* boolCode = OBJC_BOOL_IS_BOOL ? "B" : "c";

// Null when a class of that name exists already or a method cannot be added.
id makeDelegateClass(const Runtime& runtime) {
    Class made = runtime.allocateClassPair(reinterpret_cast<Class>(app.classes.object),
                                           delegateClassName, 0);
    if (made == nullptr) return nullptr;
    const std::string reopenTypes = std::string(boolCode) + "@:@" + boolCode;
    if (!runtime.addMethod(made, app.selectors.shouldHandleReopen,
                           reinterpret_cast<IMP>(shouldHandleReopen), reopenTypes.c_str()) ||
        !runtime.addMethod(made, app.selectors.handleQuit, reinterpret_cast<IMP>(handleQuit),
                           "v@:@@")) {
        return nullptr;
    }
    runtime.registerClassPair(made);
    return reinterpret_cast<id>(made);
}

// Quit is answered by our own handler, installed once finishLaunching has
// installed AppKit's: AppKit's own would end the process from inside AppKit
// while the server is still serving.
void startApplication(id delegateClass) {
    const auto& send = app.send;
    const auto& sel = app.selectors;
    id pool = send.object(app.classes.pool, sel.newObject);
    app.application = send.object(app.classes.application, sel.sharedApplication);
    // The Info.plist makes the app an agent already; this covers a bundle without it.
    send.withInteger(app.application, sel.setActivationPolicy, accessoryActivationPolicy);
    id delegate = send.object(delegateClass, sel.newObject);
    send.withObject(app.application, sel.setDelegate, delegate);
    send.plain(app.application, sel.finishLaunching);
    id events = send.object(app.classes.appleEventManager, sel.sharedAppleEventManager);
    send.setEventHandler(events, sel.setEventHandler, delegate, sel.handleQuit, coreEventClass,
                         quitApplicationEvent);
    send.plain(pool, sel.drain);
}

// One event per turn, in a pool of its own, so what AppKit leaves to be
// released goes at each turn.
void runLoop() {
    const auto& send = app.send;
    const auto& sel = app.selectors;
    while (!app.stopRequested) {
        id pool = send.object(app.classes.pool, sel.newObject);
        id until = send.object(app.classes.date, sel.distantFuture);
        id event = send.nextEvent(app.application, sel.nextEvent, anyEventMask, until,
                                  app.defaultRunLoopMode, YES);
        if (event != nullptr) send.withObject(app.application, sel.sendEvent, event);
        send.plain(pool, sel.drain);
    }
}

// On the main thread: the main dispatch queue is served while the loop waits
// for its next event, and the event posted here ends that wait.
void postWakeEvent(void*) {
    const auto& send = app.send;
    const auto& sel = app.selectors;
    id pool = send.object(app.classes.pool, sel.newObject);
    id event = send.otherEvent(app.classes.event, sel.otherEvent, applicationDefinedEventType,
                               Point{0, 0}, 0, 0, 0, nullptr, 0, 0, 0);
    if (event != nullptr) send.postEvent(app.application, sel.postEvent, event, YES);
    send.plain(pool, sel.drain);
}

void stopLoop() {
    app.stopRequested = true;
    ::dispatch_async_f(dispatch_get_main_queue(), nullptr, postWakeEvent);
}

}  // namespace

std::optional<EventLoop> macEventLoop(DesktopEvents events) {
    void* objc = ::dlopen(objcLibrary, RTLD_LAZY | RTLD_LOCAL);
    void* appKitLibrary = objc != nullptr ? ::dlopen(appKit, RTLD_LAZY | RTLD_LOCAL) : nullptr;
    Runtime runtime{};
    id* defaultRunLoopMode = nullptr;
    if (appKitLibrary == nullptr || !lookUpRuntime(objc, runtime) ||
        !lookUp(appKitLibrary, "NSDefaultRunLoopMode", defaultRunLoopMode) ||
        !lookUpClasses(runtime, app.classes)) {
        return std::nullopt;
    }
    app.send = messagesThrough(runtime.msgSend);
    app.selectors = registerSelectors(runtime);
    app.defaultRunLoopMode = *defaultRunLoopMode;
    app.events = std::move(events);
    id delegateClass = makeDelegateClass(runtime);
    if (delegateClass == nullptr) return std::nullopt;
    startApplication(delegateClass);
    return EventLoop{runLoop, stopLoop};
}

}  // namespace velandrix

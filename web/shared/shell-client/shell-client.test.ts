import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeBridge, type FakeBridge } from "./testing";
import {
  autostart,
  emit,
  emitTo,
  getCurrentWindow,
  globalShortcut,
  invoke,
  isShellPresent,
  LazyStore,
  listen,
  LogicalPosition,
  LogicalSize,
  once,
  PhysicalPosition,
  PhysicalSize,
  process,
  shell,
  Store,
  updater,
  Window,
} from ".";

let bridge: FakeBridge & { remove(): void };

beforeEach(() => {
  bridge = installFakeBridge();
});

afterEach(() => {
  bridge.remove();
  window.history.replaceState(null, "", "/");
});

describe("core", () => {
  it("tells whether the shell is there and refuses calls without it", async () => {
    expect(isShellPresent()).toBe(true);
    bridge.remove();
    expect(isShellPresent()).toBe(false);
    await expect(invoke("get_platform")).rejects.toThrow("SHELL_UNAVAILABLE");
  });

  it("rejects with the native error text", async () => {
    bridge.on("plugin:window|set_title", () => {
      throw "Command plugin:window|set_title not allowed by ACL";
    });
    await expect(invoke("plugin:window|set_title", { title: "x" })).rejects.toBe(
      "Command plugin:window|set_title not allowed by ACL",
    );
  });
});

describe("events", () => {
  it("listens through the event module and stops with the returned function", async () => {
    const heard: unknown[] = [];
    const unlisten = await listen<{ status: string }>("orvane:state", (e) => heard.push(e.payload));
    const [call] = bridge.callsTo("plugin:event|listen");
    expect(call?.args).toEqual({
      event: "orvane:state",
      target: { kind: "Any" },
      handler: expect.any(Number),
    });

    bridge.deliver("orvane:state", { status: "recording" });
    bridge.deliver("orvane:level", 0.4);
    expect(heard).toEqual([{ status: "recording" }]);

    unlisten();
    unlisten();
    bridge.deliver("orvane:state", { status: "idle" });
    expect(heard).toHaveLength(1);
    expect(bridge.callsTo("plugin:event|unlisten")).toEqual([
      { name: "plugin:event|unlisten", args: { event: "orvane:state", eventId: 1 } },
    ]);
    expect(bridge.listenerCount()).toBe(0);
  });

  it("drops the page listener when the native side refuses", async () => {
    bridge.on("plugin:event|listen", () => {
      throw "Nom d’événement invalide « bad name »";
    });
    await expect(listen("bad name", () => {})).rejects.toContain("invalide");
    expect(bridge.listenerCount()).toBe(0);
  });

  it("hears an event once", async () => {
    const handler = vi.fn();
    await once("ambient-widget-auto-start", handler);
    bridge.deliver("ambient-widget-auto-start", null);
    bridge.deliver("ambient-widget-auto-start", null);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(bridge.listenerCount()).toBe(0);
  });

  it.each([
    ["overlay", { kind: "AnyLabel", label: "overlay" }],
    [{ kind: "Window", label: "main" } as const, { kind: "Window", label: "main" }],
  ])("emits to one window (%j)", async (target, sent) => {
    bridge.on("plugin:event|emit_to", () => null);
    await emitTo(target, "orvane:level", 0.5);
    expect(bridge.callsTo("plugin:event|emit_to")[0]?.args).toEqual({
      target: sent,
      event: "orvane:level",
      payload: 0.5,
    });
  });

  it("emits to every window, the page's own listeners included", async () => {
    const heard = vi.fn();
    await listen("orvane:mode-notify", (e) => heard(e.payload));
    await emit("orvane:mode-notify", "assistant");
    await emit("orvane:mode-notify");
    expect(heard.mock.calls).toEqual([["assistant"], [null]]);
  });
});

describe("sizes and positions", () => {
  it.each([
    [new LogicalSize(260, 64).toPhysical(2), new PhysicalSize(520, 128)],
    [new PhysicalSize(640, 560).toLogical(2), new LogicalSize(320, 280)],
    [new LogicalPosition(24, 10).toPhysical(1.5), new PhysicalPosition(36, 15)],
    [new PhysicalPosition(300, 90).toLogical(1.5), new LogicalPosition(200, 60)],
  ])("converts %j", (converted, expected) => {
    expect(converted).toEqual(expected);
  });
});

describe("windows", () => {
  it.each([
    ["", "main"],
    ["?view=overlay", "overlay"],
    ["?view=ambient-widget", "ambient-widget"],
    ["?view=other", "main"],
  ])("the page %s is the window %s", (search, label) => {
    window.history.replaceState(null, "", `/index.html${search}`);
    expect(getCurrentWindow().label).toBe(label);
  });

  it("sends each operation with the window's label", async () => {
    for (const command of [
      "show",
      "hide",
      "set_focus",
      "set_focusable",
      "set_size",
      "set_position",
      "set_ignore_cursor_events",
      "set_always_on_top",
      "set_visible_on_all_workspaces",
    ]) {
      bridge.on(`plugin:window|${command}`, () => null);
    }
    bridge.on("plugin:window|inner_size", () => ({ width: 520, height: 128 }));
    bridge.on("plugin:window|scale_factor", () => 2);
    bridge.on("plugin:window|current_monitor", () => ({
      name: "Xvfb",
      size: { width: 1280, height: 800 },
      position: { x: 0, y: 0 },
      scaleFactor: 1,
    }));
    const overlay = new Window("overlay");
    await overlay.setFocusable(false);
    await overlay.setIgnoreCursorEvents(true);
    await overlay.setSize(new LogicalSize(640, 560));
    await overlay.setPosition(new PhysicalPosition(10, 20));
    await overlay.show();
    expect(bridge.calls.map((c) => [c.name, c.args])).toEqual([
      ["plugin:window|set_focusable", { label: "overlay", value: false }],
      ["plugin:window|set_ignore_cursor_events", { label: "overlay", value: true }],
      [
        "plugin:window|set_size",
        { label: "overlay", value: { Logical: { width: 640, height: 560 } } },
      ],
      ["plugin:window|set_position", { label: "overlay", value: { Physical: { x: 10, y: 20 } } }],
      ["plugin:window|show", { label: "overlay" }],
    ]);
    expect(await overlay.innerSize()).toEqual(new PhysicalSize(520, 128));
    expect(await overlay.scaleFactor()).toBe(2);
    expect(await overlay.currentMonitor()).toEqual({
      name: "Xvfb",
      size: new PhysicalSize(1280, 800),
      position: new PhysicalPosition(0, 0),
      scaleFactor: 1,
    });
  });

  it("finds a window by label and follows its focus", async () => {
    bridge.on("plugin:window|get_all_windows", () => ["main", "overlay", "ambient-widget"]);
    expect((await Window.getByLabel("main"))?.label).toBe("main");
    expect(await Window.getByLabel("settings")).toBeNull();

    const focus: boolean[] = [];
    await new Window("main").onFocusChanged((e) => focus.push(e.payload));
    expect(bridge.callsTo("plugin:event|listen")[0]?.args).toMatchObject({
      event: "orvane://focus",
      target: { kind: "Window", label: "main" },
    });
    bridge.deliver("orvane://focus", false);
    bridge.deliver("orvane://focus", true);
    expect(focus).toEqual([false, true]);
  });
});

describe("global shortcuts", () => {
  it("passes a channel that hears presses and releases", async () => {
    bridge.on("plugin:global-shortcut|register", () => null);
    const heard: unknown[] = [];
    await globalShortcut.register("Control+Alt+D", (e) => heard.push(e));
    const args = bridge.callsTo("plugin:global-shortcut|register")[0]?.args as {
      shortcuts: string[];
      handler: string;
    };
    expect(args.shortcuts).toEqual(["Control+Alt+D"]);
    expect(args.handler).toMatch(/^__CHANNEL__:[\w-]+$/);

    bridge.send(args.handler, { shortcut: "Control+Alt+D", state: "Pressed" });
    bridge.send(args.handler, { shortcut: "Control+Alt+D", state: "Released" });
    expect(heard).toEqual([
      { shortcut: "Control+Alt+D", state: "Pressed" },
      { shortcut: "Control+Alt+D", state: "Released" },
    ]);
  });

  it("closes a channel when the last combination it serves is unregistered", async () => {
    bridge
      .on("plugin:global-shortcut|register", () => null)
      .on("plugin:global-shortcut|unregister", () => null)
      .on("plugin:global-shortcut|unregister_all", () => null);
    const heard: string[] = [];
    await globalShortcut.register(["Control+Alt+D", "F9"], (e) => heard.push(e.shortcut));
    const channel = (
      bridge.callsTo("plugin:global-shortcut|register")[0]?.args as {
        handler: string;
      }
    ).handler;
    await globalShortcut.register("F10", () => {});
    expect(bridge.listenerCount()).toBe(2);

    await globalShortcut.unregister("control + alt + d");
    bridge.send(channel, { shortcut: "F9", state: "Pressed" });
    await globalShortcut.unregister("F9");
    bridge.send(channel, { shortcut: "F9", state: "Released" });
    expect(heard).toEqual(["F9"]);
    expect(bridge.listenerCount()).toBe(1);

    // Re-registering as the settings change leaves no listener behind.
    for (let round = 0; round < 3; round++) {
      await globalShortcut.unregisterAll();
      await globalShortcut.register(["Control+Alt+D", "F10"], () => {});
    }
    expect(bridge.listenerCount()).toBe(1);
    await globalShortcut.unregisterAll();
    expect(bridge.listenerCount()).toBe(0);
  });

  it("keeps the channel when the native side refuses the unregistration", async () => {
    bridge
      .on("plugin:global-shortcut|register", () => null)
      .on("plugin:global-shortcut|unregister", () => {
        throw "Raccourci « Control+Foo » invalide";
      });
    await globalShortcut.register("F9", () => {});
    await expect(globalShortcut.unregister(["F9", "Control+Foo"])).rejects.toContain("invalide");
    expect(bridge.listenerCount()).toBe(1);
  });

  it("closes the channel of a refused registration", async () => {
    bridge.on("plugin:global-shortcut|register", () => {
      throw "Raccourci « Control+Shift+M » non enregistré : combinaison déjà utilisée par une autre application";
    });
    await expect(globalShortcut.register(["Control+Shift+M"], () => {})).rejects.toContain(
      "non enregistré",
    );
    expect(bridge.listenerCount()).toBe(0);
  });
});

describe("store", () => {
  it("loads a file once and reads values back", async () => {
    const values = new Map<string, unknown>();
    bridge
      .on("plugin:store|load", () => 7)
      .on("plugin:store|set", (a) => void values.set(String(a.key), a.value))
      .on("plugin:store|get", (a) => [values.get(String(a.key)) ?? null, values.has(String(a.key))])
      .on("plugin:store|save", () => null);
    const store = await Store.load("orvane-local-library.json");
    expect(store.rid).toBe(7);
    await store.set("snapshot:a", { templates: [] });
    expect(await store.get("snapshot:a")).toEqual({ templates: [] });
    expect(await store.get("missing")).toBeUndefined();
    await store.save();
    expect(bridge.callsTo("plugin:store|set")[0]?.args).toEqual({
      rid: 7,
      key: "snapshot:a",
      value: { templates: [] },
    });
  });

  it("loads lazily, once, and tries again after a failed load", async () => {
    let loads = 0;
    bridge
      .on("plugin:store|load", () => {
        loads += 1;
        if (loads === 1) throw "Fichier de stockage « x.json » illisible";
        return 3;
      })
      .on("plugin:store|get", () => [1, true]);
    const lazy = new LazyStore("x.json");
    await expect(lazy.get("a")).rejects.toContain("illisible");
    expect(await lazy.get("a")).toBe(1);
    expect(await lazy.get("b")).toBe(1);
    expect(loads).toBe(2);
  });
});

describe("plugins", () => {
  it.each([
    [
      "shell.open",
      () => shell.open("https://portail.example/login"),
      "plugin:shell|open",
      { path: "https://portail.example/login" },
    ],
    ["autostart.enable", () => autostart.enable(), "plugin:autostart|enable", {}],
    ["autostart.disable", () => autostart.disable(), "plugin:autostart|disable", {}],
    ["autostart.isEnabled", () => autostart.isEnabled(), "plugin:autostart|is_enabled", {}],
    ["process.relaunch", () => process.relaunch(), "plugin:process|restart", {}],
  ])("%s calls %s", async (_, run, name, args) => {
    bridge.on(name as string, () => null);
    await (run as () => Promise<unknown>)();
    expect(bridge.calls).toEqual([{ name, args }]);
  });

  it("checks for an update and reports the download", async () => {
    bridge.on("plugin:updater|check", () => null);
    expect(await updater.check()).toBeNull();

    bridge.on("plugin:updater|check", () => ({
      rid: 4,
      currentVersion: "0.3.0",
      version: "0.4.0",
      rawJson: {},
    }));
    bridge.on("plugin:updater|download_and_install", (args) => {
      bridge.send(args.onEvent, { event: "Started", data: { contentLength: 10 } });
      bridge.send(args.onEvent, { event: "Progress", data: { chunkLength: 10 } });
      bridge.send(args.onEvent, { event: "Finished" });
      return null;
    });
    const update = await updater.check();
    expect(update?.version).toBe("0.4.0");
    const events: string[] = [];
    await update?.downloadAndInstall((e) => events.push(e.event));
    expect(events).toEqual(["Started", "Progress", "Finished"]);
    expect(bridge.listenerCount()).toBe(0);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LinkCallbacks, LinkConnectOptions } from "../../dictation";
import type { DeviceKind } from "../../shared/platform";
import { ToastStore } from "../../shared/ui";
import { AccountRoom, type AccountRoomPorts, type RoomLink } from "./account-room";
import { CaretContextStore } from "./caret-context-store";
import { CaretRelay } from "./caret-relay";
import { DevicePresenceStore, INITIAL_DEVICE_PRESENCE } from "./presence";

const REASON = "Ce compte est utilisé sur un autre appareil du même type.";

class FakeLink implements RoomLink {
  options: LinkConnectOptions = {};
  relayed: Record<string, unknown>[] = [];
  disconnected = false;
  private settle: { resolve: () => void; reject: (e: Error) => void } | null = null;

  connect(_callbacks: LinkCallbacks, options: LinkConnectOptions): Promise<void> {
    this.options = options;
    return new Promise((resolve, reject) => (this.settle = { resolve, reject }));
  }
  disconnect() {
    this.disconnected = true;
  }
  sendRelay(payload: Record<string, unknown>) {
    this.relayed.push(payload);
  }
  /** The socket opens and the service greets it. */
  async ready() {
    this.options.onOpen?.();
    this.settle!.resolve();
    await Promise.resolve();
    this.options.onReady?.();
  }
  async fail() {
    this.settle!.reject(new Error("Service de dictée injoignable, réessayez"));
    await Promise.resolve();
  }
  kinds() {
    return this.relayed.map((p) => p.kind);
  }
}

interface Page {
  kind?: DeviceKind;
  hidden?: boolean;
  dictating?: boolean;
  paired?: boolean;
  professionalId?: string | null;
}

function pageRoom(page: Page = {}) {
  const links: FakeLink[] = [];
  const state = { professionalId: "pro-1", ...page } as Required<Page>;
  const ports: AccountRoomPorts = {
    createLink: () => {
      const link = new FakeLink();
      links.push(link);
      return link;
    },
    professionalId: () => state.professionalId,
    deviceKind: () => state.kind ?? "desktop",
    deviceInstance: () => "inst-self",
    pageHidden: () => state.hidden ?? false,
    dictating: () => state.dictating ?? false,
    hasPairingSession: () => state.paired ?? false,
  };
  const room = new AccountRoom(ports);
  room.connectAccountRoom(room.nextGeneration());
  return { room, links, state, link: () => links[links.length - 1]! };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  DevicePresenceStore.setState({ ...INITIAL_DEVICE_PRESENCE });
  CaretContextStore.getState().reset();
  ToastStore.setState({ toasts: [] });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("room connection", () => {
  it("joins with the professional id and the page's kind, and says hello as a host", async () => {
    const { link } = pageRoom({ kind: "web" });
    expect(link().options).toMatchObject({ session: "pro-1", device: "web" });
    await link().ready();
    expect(DevicePresenceStore.getState()).toMatchObject({ connected: true, webPresent: true });
    expect(link().relayed).toEqual([
      { kind: "host_hello", device: "web" },
      // A browser is the host while no desktop application is there: it asks nobody.
    ]);
    expect(console.info).toHaveBeenCalledWith("[device-sync] room compte prête (device=web)");
  });

  it("reconnects 2 s after the socket closes, and not after a failed connection", async () => {
    const { links, link } = pageRoom();
    await link().ready();
    link().options.onClosed!();
    expect(DevicePresenceStore.getState().connected).toBe(false);
    await vi.advanceTimersByTimeAsync(1_999);
    expect(links).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(links).toHaveLength(2);

    await link().fail();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(links).toHaveLength(2);
  });

  it("drops the late callbacks of an older connection", async () => {
    const { room, link, links } = pageRoom({ kind: "web" });
    const old = link();
    await old.ready();
    room.closeAccountRoom();
    room.connectAccountRoom(room.nextGeneration());
    old.options.onPeerPresence!({ type: "peer_connected", role: "mobile", device: "mobile" });
    old.options.onClosed!();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(DevicePresenceStore.getState().mobilePresent).toBe(false);
    expect(links).toHaveLength(2);
    expect(old.disconnected).toBe(true);
  });

  it("a suspended page stays closed until resumed", async () => {
    const { room, links, link } = pageRoom({ kind: "web" });
    await link().ready();
    room.suspendAccountRoom();
    expect(link().disconnected).toBe(true);
    room.connectAccountRoom();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(links).toHaveLength(1);
    room.resumeAccountRoom();
    expect(links).toHaveLength(2);
  });

  it("without a signed-in professional, resets the room and opens nothing", () => {
    DevicePresenceStore.setState({ mobilePresent: true, connected: true });
    const { links } = pageRoom({ professionalId: null });
    expect(links).toEqual([]);
    expect(DevicePresenceStore.getState()).toEqual(
      expect.objectContaining(INITIAL_DEVICE_PRESENCE),
    );
  });
});

describe("eviction", () => {
  it.each<[string, Page, string | undefined]>([
    ["names this page's own instance", {}, "inst-self"],
    ["arrives while the page is hidden", { hidden: true }, "inst-other"],
    ["arrives while this page dictates", { dictating: true }, "inst-other"],
  ])("is ignored when it %s", async (_name, page, instance) => {
    const { room, link, links } = pageRoom(page);
    await link().ready();
    const event = { role: "host", reason: REASON, deviceInstance: instance };
    expect(room.shouldIgnoreSupersede(event)).toBe(true);
    link().options.onSessionSuperseded!(event);
    expect(DevicePresenceStore.getState()).toMatchObject({ connected: true, superseded: false });
    expect(link().disconnected).toBe(false);
    expect(links).toHaveLength(1);
    expect(console.info).toHaveBeenCalledWith(
      "[device-sync] éviction ignorée (même appareil / page cachée / dictée locale, host):",
      REASON,
    );
  });

  it("otherwise closes the room for good, until « Réessayer ici »", async () => {
    const { room, link, links } = pageRoom();
    await link().ready();
    link().options.onSessionSuperseded!({ role: "host", reason: REASON, deviceInstance: "x" });
    expect(DevicePresenceStore.getState()).toMatchObject({
      connected: false,
      superseded: true,
      supersededReason: REASON,
    });
    expect(link().disconnected).toBe(true);
    expect(ToastStore.getState().toasts).toMatchObject([
      { title: "Session reprise ailleurs", description: REASON, variant: "destructive" },
    ]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(links).toHaveLength(1);

    room.reclaimAccountRoom();
    expect(links).toHaveLength(2);
    await link().ready();
    expect(DevicePresenceStore.getState()).toMatchObject({ connected: true, superseded: false });
  });
});

describe("caret requests and the caret relay", () => {
  it.each<[string, boolean, string[]]>([
    [
      "a paired phone asks at ready and while a host is there",
      true,
      ["caret_request", "caret_request"],
    ],
    ["an unpaired phone never asks", false, []],
  ])("%s", async (_name, paired, kinds) => {
    const { room, link } = pageRoom({ kind: "mobile", paired });
    await link().ready();
    link().options.onPeerPresence!({ type: "peer_state", roles: ["host"], devices: ["desktop"] });
    room.requestCaret();
    expect(link().kinds()).toEqual(kinds);
  });

  it("a browser asks only while the desktop application is there", async () => {
    const { room, link } = pageRoom({ kind: "web" });
    await link().ready();
    room.requestCaret();
    link().options.onPeerPresence!({ type: "peer_connected", role: "host", device: "desktop" });
    room.requestCaret();
    expect(link().kinds()).toEqual(["host_hello", "host_hello", "caret_request"]);
  });

  it("the desktop reads for a phone that asked, and never for a web page that did", async () => {
    const read = vi.fn(() =>
      Promise.resolve({
        windowText: "Bonjour",
        caretOffset: 1,
        fieldLen: 7,
        mode: "atspi",
        target: "",
      }),
    );
    const { room, link } = pageRoom();
    const relay = new CaretRelay({
      inShell: () => true,
      readCaretWindow: read,
      mainWindowFocused: () => false,
      phoneInRoom: () => DevicePresenceStore.getState().mobilePresent,
      send: (payload) => room.sendPeerPayload(payload),
    });
    room.attachCaretRelay(relay);
    await link().ready();
    link().options.onPeerPresence!({ type: "peer_connected", role: "host", device: "web" });
    link().options.onPeerEvent!({ fromRole: "host", payload: { kind: "caret_request" } });
    link().options.onPeerPresence!({ type: "peer_connected", role: "mobile", device: "mobile" });
    await vi.advanceTimersByTimeAsync(0);
    expect(read).not.toHaveBeenCalled();

    link().options.onPeerEvent!({ fromRole: "mobile", payload: { kind: "caret_request" } });
    await vi.advanceTimersByTimeAsync(0);
    expect(read).toHaveBeenCalledTimes(1);
    expect(link().relayed.filter((p) => p.kind === "caret_context")).toMatchObject([
      { detected: true, preview: "Bonjour" },
    ]);
    expect(ToastStore.getState().toasts).toMatchObject([{ title: "Téléphone connecté" }]);
  });

  it("keeps a relayed caret context and marks it not detected when the host leaves", async () => {
    const { link } = pageRoom({ kind: "mobile", paired: true });
    await link().ready();
    link().options.onPeerPresence!({ type: "peer_connected", role: "host", device: "desktop" });
    expect(ToastStore.getState().toasts).toMatchObject([{ title: "Poste connecté" }]);
    link().options.onPeerEvent!({
      fromRole: "host",
      payload: { kind: "caret_context", detected: true, preview: "Bonjour\r\n", app: "Mail" },
    });
    link().options.onPeerEvent!({
      fromRole: "host",
      payload: { kind: "caret_context", detected: "true", preview: "ignoré" },
    });
    expect(CaretContextStore.getState()).toMatchObject({ detected: true, preview: "Bonjour\n" });
    link().options.onPeerPresence!({ type: "peer_disconnected", role: "host", device: "desktop" });
    expect(CaretContextStore.getState()).toMatchObject({ detected: false, text: "Bonjour\n" });
  });
});

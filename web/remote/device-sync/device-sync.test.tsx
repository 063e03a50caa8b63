import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CaretWindow } from "../../deep-text";
import { AccountRoom } from "./account-room";
import { CaretContextStore } from "./caret-context-store";
import { CaretRelay } from "./caret-relay";
import { driveCaretRelay } from "./device-sync";
import type { CaretContextPayload } from "../control/peer-payload";
import { DevicePresenceStore, INITIAL_DEVICE_PRESENCE } from "./presence";
import { DevicePresenceBar } from "./views";

const CLEAR = { kind: "caret_context", detected: false, preview: "", empty: true };

/** The desktop's relay driven by the room's presence, over a caret that always holds text. */
function desktopRelay() {
  const sent: CaretContextPayload[] = [];
  const read = vi.fn((): Promise<CaretWindow> =>
    Promise.resolve({
      windowText: "Bonjour",
      caretOffset: 2,
      fieldLen: 7,
      mode: "atspi",
      target: "",
    }),
  );
  const relay = new CaretRelay({
    inShell: () => true,
    readCaretWindow: read,
    mainWindowFocused: () => false,
    phoneInRoom: () => {
      const s = DevicePresenceStore.getState();
      return s.connected && s.mobilePresent;
    },
    send: (payload) => sent.push(payload),
  });
  const room = new AccountRoom({
    createLink: () => ({ connect: () => new Promise(() => {}), disconnect() {}, sendRelay() {} }),
    professionalId: () => "pro-1",
    deviceKind: () => "desktop",
    deviceInstance: () => "inst-self",
    pageHidden: () => false,
    dictating: () => false,
    hasPairingSession: () => false,
  });
  const stop = driveCaretRelay(relay, room);
  return { relay, sent, read, stop };
}

beforeEach(() => {
  vi.useFakeTimers();
  DevicePresenceStore.setState({ ...INITIAL_DEVICE_PRESENCE });
  CaretContextStore.getState().reset();
});
afterEach(() => vi.useRealTimers());

describe("caret relay of the desktop application", () => {
  it("never reads with the room up and a phone that does not ask", async () => {
    const { read, stop } = desktopRelay();
    act(() => DevicePresenceStore.setState({ connected: true, desktopPresent: true }));
    await vi.advanceTimersByTimeAsync(15_000);
    act(() => DevicePresenceStore.setState({ mobilePresent: true }));
    await vi.advanceTimersByTimeAsync(15_000);
    expect(read).not.toHaveBeenCalled();
    stop();
  });

  it("polls while the phone keeps asking, and stops and clears 5 s after its last request", async () => {
    const { relay, sent, read, stop } = desktopRelay();
    DevicePresenceStore.setState({ connected: true, mobilePresent: true });
    relay.noteRequest("mobile");
    await vi.advanceTimersByTimeAsync(2_000);
    relay.noteRequest("mobile");
    await vi.advanceTimersByTimeAsync(4_000);
    expect(relay.polling).toBe(true);
    expect(sent[0]).toMatchObject({ detected: true, preview: "Bonjour" });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(relay.polling).toBe(false);
    expect(sent.at(-1)).toEqual(CLEAR);
    const reads = read.mock.calls.length;
    await vi.advanceTimersByTimeAsync(5_000);
    expect(read.mock.calls.length).toBe(reads);
    stop();
  });

  it("stops 3 s after the room drops, unless it is back before", async () => {
    const { relay, sent, stop } = desktopRelay();
    DevicePresenceStore.setState({ connected: true, mobilePresent: true });
    relay.noteRequest("mobile");
    await vi.advanceTimersByTimeAsync(400);
    DevicePresenceStore.setState({ connected: false });
    await vi.advanceTimersByTimeAsync(2_900);
    DevicePresenceStore.setState({ connected: true });
    relay.noteRequest("mobile");
    await vi.advanceTimersByTimeAsync(1_000);
    expect(relay.polling).toBe(true);
    expect(sent).not.toContainEqual(CLEAR);

    DevicePresenceStore.setState({ connected: false });
    await vi.advanceTimersByTimeAsync(3_000);
    expect(relay.polling).toBe(false);
    expect(sent.at(-1)).toEqual(CLEAR);
    stop();
  });

  it("leaving the layout stops without telling the phone", async () => {
    const { relay, sent, stop } = desktopRelay();
    DevicePresenceStore.setState({ connected: true, mobilePresent: true });
    relay.noteRequest("mobile");
    await vi.advanceTimersByTimeAsync(400);
    stop();
    expect(relay.polling).toBe(false);
    expect(sent).not.toContainEqual(CLEAR);
  });
});

describe("DevicePresenceBar", () => {
  it("shows the eviction and takes the room back with « Réessayer ici »", async () => {
    vi.useRealTimers();
    DevicePresenceStore.setState({ superseded: true, supersededReason: "x" });
    render(<DevicePresenceBar />);
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Session active sur un autre appareil du même type. La dictée est désactivée ici pour protéger votre compte.",
    );
    await userEvent.click(screen.getByRole("button", { name: "Réessayer ici" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("on a computer, names a present phone and nothing else", () => {
    const { container } = render(<DevicePresenceBar />);
    expect(container).toBeEmptyDOMElement();
    act(() => DevicePresenceStore.setState({ connected: true, mobilePresent: true }));
    expect(container).toHaveTextContent("Téléphone connecté");
  });
});

import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { onConfirmBus } from "../deep-text";
import { DictationStore } from "../dictation";
import { DEFAULT_DEVICE_BUTTONS, SettingsStore } from "../shared/settings";
import { installFakeBridge } from "../shared/shell-client/testing";
import { getSpeechMikeDriver, resetSpeechMikeDriverForTests } from "./speechmike-driver";
import { SpeechMikeStore } from "./speechmike-store";
import { buttonsPayload, CONNECTED_PAYLOAD } from "./testing";
import { useSpeechMikeButtons } from "./use-speechmike-buttons";
import type { LayoutCommands, SwitchModeSource } from "../shared/layout-commands";

function Host({ commands }: { commands: LayoutCommands }) {
  useSpeechMikeButtons(commands);
  return null;
}

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const RECORD = 0x0100;
const EOL = 0x2000;
const INSTRUCTION = 0x8000;
const F1 = 0x0002;
const F2 = 0x0004;

describe("useSpeechMikeButtons in the desktop shell", () => {
  let bridge: ReturnType<typeof installFakeBridge>;
  const makeCommands = () => ({
    toggle: vi.fn<() => void>(),
    switchMode: vi.fn<(source?: SwitchModeSource) => void>(),
    pushToTalkDown: vi.fn<() => void>(),
    pushToTalkUp: vi.fn<() => void>(),
  });
  let commands = makeCommands();
  const press = async (word: number) => {
    await act(async () => {
      bridge.deliver("speechmike-input", buttonsPayload(word));
    });
  };

  const started = async () => {
    await act(() => vi.waitFor(() => expect(SpeechMikeStore.getState().status).toBe("connected")));
  };

  beforeEach(() => {
    SpeechMikeStore.getState().setDetection({ status: "none", device: null, message: null });
    vi.spyOn(console, "debug").mockImplementation(() => {});
    bridge = installFakeBridge();
    bridge.on("speechmike_get_status", () => CONNECTED_PAYLOAD);
    bridge.on("speechmike_set_led", () => null);
    resetSpeechMikeDriverForTests();
    SettingsStore.setState({ deviceButtons: { ...DEFAULT_DEVICE_BUTTONS } });
    DictationStore.setState({ status: "idle" });
    commands = makeCommands();
  });

  afterEach(() => {
    resetSpeechMikeDriverForTests();
    bridge.remove();
  });

  it("maps buttons: push-to-talk both ways, the others on press only", async () => {
    const decisions: string[] = [];
    const off = onConfirmBus((d) => decisions.push(d));
    render(<Host commands={commands} />);
    await started();
    expect(SpeechMikeStore.getState()).toMatchObject({
      status: "connected",
      connected: true,
      productId: 3100,
    });

    await press(RECORD);
    expect(commands.pushToTalkDown).toHaveBeenCalledTimes(1);
    await press(0);
    expect(commands.pushToTalkUp).toHaveBeenCalledTimes(1);
    await press(EOL);
    await press(0);
    expect(commands.toggle).toHaveBeenCalledTimes(1);
    await press(INSTRUCTION);
    await press(0);
    expect(commands.switchMode.mock.calls).toEqual([["global"]]);
    await press(F1);
    await press(F2);
    await press(0);
    expect(decisions).toEqual(["confirm", "cancel"]);
    off();
  });

  it("a map change takes effect without registering again", async () => {
    render(<Host commands={commands} />);
    await started();
    act(() =>
      SettingsStore.setState({
        deviceButtons: { ...DEFAULT_DEVICE_BUTTONS, record: "toggleDictation" },
      }),
    );
    await press(RECORD);
    await press(0);
    expect(commands.toggle).toHaveBeenCalledTimes(1);
    expect(commands.pushToTalkDown).not.toHaveBeenCalled();
    expect(bridge.listenerCount("speechmike-input")).toBe(1);
  });

  it("a Record held while the device drops ends the push-to-talk once", async () => {
    render(<Host commands={commands} />);
    await started();
    await press(RECORD);
    await act(async () => {
      bridge.deliver("speechmike-connection", {
        connected: false,
        status: "none",
        vendorId: 0,
        productId: 0,
      });
    });
    expect(commands.pushToTalkDown).toHaveBeenCalledTimes(1);
    expect(commands.pushToTalkUp).toHaveBeenCalledTimes(1);
    expect(SpeechMikeStore.getState().connected).toBe(false);
  });

  it("lights the LED only while recording and only when exactly connected", async () => {
    render(<Host commands={commands} />);
    await started();
    act(() => DictationStore.setState({ status: "recording" }));
    await flush();
    act(() => DictationStore.setState({ status: "processing" }));
    await flush();
    await act(async () => {
      bridge.deliver("speechmike-connection", {
        ...CONNECTED_PAYLOAD,
        productId: 0x0fa0,
        status: "connected-browser",
      });
    });
    act(() => DictationStore.setState({ status: "recording" }));
    await flush();
    const leds = bridge
      .callsTo("speechmike_set_led")
      .map((c) => (c.args as { report: number[] }).report[6]);
    // The mount's "off" may come before the first status: only what was sent matters here.
    expect(leds.slice(-2)).toEqual([0x0c, 0]);
  });
});

describe("useSpeechMikeButtons in a browser without WebHID", () => {
  it("does nothing", async () => {
    resetSpeechMikeDriverForTests();
    SpeechMikeStore.getState().setDetection({ status: "none", device: null, message: null });
    const setDetection = vi.spyOn(SpeechMikeStore.getState(), "setDetection");
    const commands = { toggle: vi.fn<() => void>() };
    render(<Host commands={commands} />);
    await flush();
    act(() => DictationStore.setState({ status: "recording" }));
    await flush();
    expect(getSpeechMikeDriver().isAvailable()).toBe(false);
    expect(setDetection).not.toHaveBeenCalled();
  });
});

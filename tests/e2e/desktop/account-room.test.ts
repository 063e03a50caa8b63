// The account room end to end: the real program signed in, the GTK test window focused with
// text in its entry, and a phone played by a socket of the test. The program must read and relay
// the text at the caret only while a phone in the room asks for it.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { WebSocket } from "ws";

import type { TestUser } from "../../../service/testing/launch";
import { waitFor, type Process } from "../../../scripts/harness/app";
import { invoke, type Driver } from "../../../scripts/harness/webdriver";
import {
  fillEntry,
  mainPageReady,
  signIn,
  startDictationProgram,
  startTestService,
  startTestWindow,
  TestMic,
  type TestService,
} from "./dictation-support";

const ENTRY_TEXT = "Patient revu ce matin, tension normale.";
const QUIET_MS = 15_000;

interface RoomMessage {
  type: string;
  [field: string]: unknown;
}

/** A phone in the account's room: keeps every message it is sent. */
class RoomPhone {
  readonly messages: RoomMessage[] = [];
  private constructor(private readonly ws: WebSocket) {
    ws.on("message", (raw) => this.messages.push(JSON.parse(raw.toString()) as RoomMessage));
  }

  static async join(service: TestService, user: TestUser, token: string): Promise<RoomPhone> {
    const query = new URLSearchParams({
      device: "mobile",
      device_instance: "test-phone",
      token,
      session: user.professional_id,
    });
    const ws = new WebSocket(`${service.url.replace(/^http/, "ws")}/ws/voice-recognition?${query}`);
    const phone = new RoomPhone(ws);
    await new Promise<void>((resolve, reject) => {
      ws.once("open", () => resolve());
      ws.once("error", reject);
    });
    return phone;
  }

  relay(payload: object): void {
    this.ws.send(JSON.stringify({ type: "relay", ...payload }));
  }

  close(): void {
    this.ws.close(1000);
  }
}

describe("account room of the desktop application", () => {
  let mic: TestMic;
  let service: TestService;
  let driver: Driver;
  let window: Process | undefined;
  let phone: RoomPhone | undefined;
  let user: TestUser;
  const home = mkdtempSync(join(tmpdir(), "orvane-room-"));

  const relays = async () =>
    (
      (await service.control("GET", "/relays")) as {
        relays: Record<string, number>;
      }
    ).relays;
  const quiet = () => new Promise((r) => setTimeout(r, QUIET_MS));

  beforeAll(async () => {
    mic = TestMic.start();
    service = await startTestService();
    driver = await startDictationProgram(service, mic, home);
    await mainPageReady(driver.session);
    user = (await service.control("POST", "/users", {})) as TestUser;
    await signIn(driver.session, user, {
      professionalId: user.professional_id,
    });
    // The focus tracker learns the focus from the changes it sees once it runs: started before
    // the test window, it sees the entry take the focus.
    await invoke(driver.session, "accessibility_permission_granted", {});
    // Its registration on the bus takes a moment; a window mapped sooner goes unseen.
    await new Promise((r) => setTimeout(r, 1500));
    window = await startTestWindow();
    await fillEntry(window, ENTRY_TEXT);
    // The caret can be read: silence below is the relay's choice, not a failing read.
    await waitFor("the entry read at the caret", async () => {
      const read = await invoke(driver.session, "read_caret_window", {});
      const text = (read.value as { windowText?: string } | undefined)?.windowText;
      return read.ok && text === ENTRY_TEXT ? true : undefined;
    });
  });

  afterAll(async () => {
    phone?.close();
    await window?.stop();
    await driver?.stop();
    await service?.stop();
    mic?.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 200 });
  });

  it("reads nothing with the room up and no phone, nor for a phone that never asks", async () => {
    await waitFor("the program's hello", async () =>
      (await relays()).host_hello ? true : undefined,
    );
    await quiet();
    expect((await relays()).caret_context).toBeUndefined();

    const token = (
      (await service.control("POST", `/users/${user.user_id}/sign-in`)) as {
        access_token: string;
      }
    ).access_token;
    phone = await RoomPhone.join(service, user, token);
    await waitFor("the phone's view of the room", () =>
      phone!.messages.some((m) => m.type === "peer_state") ? true : undefined,
    );
    expect(phone.messages.find((m) => m.type === "peer_state")).toMatchObject({
      devices: ["desktop"],
    });
    await quiet();
    expect((await relays()).caret_context).toBeUndefined();
    expect(phone.messages.filter((m) => m.type === "peer_event")).toEqual([
      {
        type: "peer_event",
        from_role: "host",
        payload: { kind: "host_hello", device: "desktop" },
      },
    ]);
  });

  it("relays the focused entry's text once the phone asks", async () => {
    phone!.relay({ kind: "caret_request" });
    const caret = await waitFor("the caret context", () =>
      phone!.messages.find(
        (m) => m.type === "peer_event" && (m.payload as { kind?: string }).kind === "caret_context",
      ),
    );
    expect(caret.payload).toMatchObject({
      detected: true,
      text: ENTRY_TEXT,
      preview: ENTRY_TEXT,
    });
  });
});

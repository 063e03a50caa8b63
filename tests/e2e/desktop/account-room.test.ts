// The account room end to end: the real program signed in, the GTK test window focused with
// text in its entry, and a phone played by a socket and HTTP calls of the test. The program must
// announce itself as the account's machine, pair on the number it shows, read and relay the text
// at the caret only while a phone in the room asks for it, never a password field's, and paste
// the phone's dictation.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { waitFor, type Process } from "../../../scripts/harness/app";
import type { Driver } from "../../../scripts/harness/webdriver";
import {
  fillEntry,
  landing,
  postPhoneCommand,
  startTestWindow,
  within10s,
  type PhoneCommandFields,
  type TestField,
} from "./dictation-support";
import { ASK_EVERY_MS, RoomPhone, startRoomDesk } from "./room-support";

const ENTRY_TEXT = "Patient revu ce matin, tension normale.";
const SECRET = "Sesame-8421-ouvre-toi";
const PASSWORD_FIELD: TestField = { widget: "password", title: "Orvane password window" };
const QUIET_MS = 15_000;
const MACHINES = "/api/v1/voice-recognition/machines";
const CHALLENGES = "/api/v1/voice-recognition/pairing-challenges";

/** The number and text of the pairing dialog the program's main page shows, if any. */
async function pairingDialog(
  driver: Driver,
): Promise<{ number: string; text: string } | undefined> {
  const shown = await driver.session.execute<{ number: string; text: string } | null>(
    `const number = document.querySelector('[data-testid="pairing-number"]');
     const dialog = number?.closest('[role="dialog"]');
     return dialog ? { number: number.textContent.trim(), text: dialog.textContent } : null;`,
  );
  return shown ?? undefined;
}

describe("account room of the desktop application", () => {
  let desk: Awaited<ReturnType<typeof startRoomDesk>>;
  let passwordWindow: Process | undefined;
  let phone: RoomPhone;
  /** The phone's own session of the account. */
  let phoneToken: string;
  const quiet = () => new Promise((r) => setTimeout(r, QUIET_MS));

  beforeAll(async () => {
    desk = await startRoomDesk("orvane-room-", ENTRY_TEXT);
  });

  afterAll(async () => {
    await passwordWindow?.stop();
    await desk?.stop();
  });

  it("announces the program as the account's machine", async () => {
    const listed = await waitFor("the program in the machines list", async () => {
      const { machines } = (await desk.view.api(desk.user.access_token, "GET", MACHINES)) as {
        machines: { id: string; online: boolean }[];
      };
      return machines.length > 0 ? machines : undefined;
    });
    expect(listed).toEqual([expect.objectContaining({ id: "ws-tauri", online: true })]);
  });

  it("reads nothing with the room up and no phone, nor for a phone that never asks", async () => {
    await waitFor("the program's hello", async () =>
      (await desk.relays()).host_hello ? true : undefined,
    );
    await quiet();
    expect((await desk.relays()).caret_context).toBeUndefined();

    ({ phone, token: phoneToken } = await desk.joinPhone());
    await waitFor("the phone's view of the room", () =>
      phone.messages.some((m) => m.type === "peer_state") ? true : undefined,
    );
    expect(phone.messages.find((m) => m.type === "peer_state")).toMatchObject({
      devices: ["desktop"],
    });
    await quiet();
    expect((await desk.relays()).caret_context).toBeUndefined();
    expect(phone.messages.filter((m) => m.type === "peer_event")).toEqual([
      {
        type: "peer_event",
        from_role: "host",
        payload: { kind: "host_hello", device: "desktop" },
      },
    ]);
  });

  it("pairs the phone on the number its dialog shows", async () => {
    const { machines } = (await desk.view.api(phoneToken, "GET", MACHINES)) as {
      machines: { id: string; name: string }[];
    };
    const machine = machines.find((m) => m.id === "ws-tauri")!;
    await desk.view.api(phoneToken, "POST", CHALLENGES, {
      machineId: machine.id,
      machineName: machine.name,
      correct: 47,
      options: [23, 47, 81],
      expiresAt: Date.now() + 120_000,
    });
    const dialog = await waitFor("the pairing dialog", () => pairingDialog(desk.driver));
    expect(dialog.text).toContain(`Un téléphone demande à s’appareiller à ${machine.name}.`);

    const guess = { value: Number(dialog.number) };
    expect(
      await desk.view.api(phoneToken, "POST", `${CHALLENGES}/${machine.id}/guess`, guess),
    ).toEqual({
      result: "paired",
    });
    await waitFor("the dialog closed", async () =>
      (await pairingDialog(desk.driver)) ? undefined : true,
    );
  });

  it("relays the focused entry's text once the phone asks", async () => {
    phone.relay({ kind: "caret_request" });
    const caret = await waitFor("the caret context", () => phone.caretContexts()[0]);
    expect(caret).toMatchObject({
      detected: true,
      text: ENTRY_TEXT,
      preview: ENTRY_TEXT,
    });
  });

  it("never relays a password field's text while the phone asks, and relays the entry again", async () => {
    const stopAsking = phone.keepAsking();
    try {
      passwordWindow = await startTestWindow(PASSWORD_FIELD);
      await fillEntry(passwordWindow, SECRET, PASSWORD_FIELD);
      // The phone keeps asking over several polls of the program while the password has the focus.
      await new Promise((r) => setTimeout(r, 3 * ASK_EVERY_MS));

      const edited = `${ENTRY_TEXT} Revoir dans un mois.`;
      await fillEntry(desk.window, edited);
      await waitFor("the entry relayed again", () =>
        phone.caretContexts().some((p) => p.text === edited) ? true : undefined,
      );
      expect(JSON.stringify(phone.messages)).not.toContain(SECRET);
    } finally {
      stopAsking();
    }
  });

  it("pastes the paired phone's dictation into the focused entry", async () => {
    const text = "La toux persiste depuis dix jours.";
    const landed = landing(desk.window, text);
    const command = (fields: PhoneCommandFields) => postPhoneCommand(desk.view, phoneToken, fields);
    await command({ kind: "start" });
    await command({ kind: "stop", text });
    await within10s(landed, "no text");
  });
});

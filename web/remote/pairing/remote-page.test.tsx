import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { AuthStore } from "../../account";
import { ToastStore } from "../../shared/ui";
import { FakeChallenges, LISTED_COMPUTER } from "../testing/fake-pairing-challenges";
import type { PairingChallenge } from "./challenge";
import { DesktopPairingDialog } from "./desktop-pairing-dialog";
import type { MachineRecord } from "./machines";
import { PairingService } from "./pairing-service";
import { PairingStore, type PairingSession } from "./pairing-store";
import { chooseRemoteView, RemotePage } from "./remote-page";

const COMPUTER = LISTED_COMPUTER;
const SESSION: PairingSession = {
  machineId: "ws-tauri",
  machineName: "Ordinateur de Ada",
  pairedAt: "2026-12-16T10:00:00.000Z",
};
const CHALLENGE: PairingChallenge = {
  machineId: "ws-tauri",
  machineName: "Ordinateur de Ada",
  correct: 42,
  options: [17, 42, 88],
  expiresAt: 1,
};

let clock: { now: number };
let api: FakeChallenges;

beforeEach(() => {
  clock = { now: Date.now() };
  api = new FakeChallenges(clock);
  PairingStore.setState({ machines: {}, session: null });
  ToastStore.setState({ toasts: [] });
});

function phoneService(machines: MachineRecord[] = [COMPUTER]) {
  const service = new PairingService({ challenges: api, now: () => clock.now });
  service.replaceMachines(machines);
  return service;
}

const tap = async (name: string | RegExp) => {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name }));
  });
};

describe("the remote page's view", () => {
  const offline = { ...COMPUTER, online: false };
  it.each([
    ["a pending challenge comes first", CHALLENGE, true, SESSION, [COMPUTER], "challenge"],
    ["just paired", null, true, SESSION, [COMPUTER], "success"],
    ["paired, its machine online", null, false, SESSION, [COMPUTER], "paired"],
    ["paired, its machine offline", null, false, SESSION, [offline], "offline"],
    ["paired, its machine not listed", null, true, SESSION, [], "success"],
    ["paired earlier, its machine not listed", null, false, SESSION, [], "offline"],
    ["just paired without a session", null, true, null, [COMPUTER], "list"],
    ["no machine", null, false, null, [], "empty"],
    ["machines", null, false, null, [offline], "list"],
  ] as const)("%s", (_name, challenge, justPaired, session, machines, view) => {
    expect(chooseRemoteView({ challenge, justPaired, session, machines })).toBe(view);
  });
});

describe("RemotePage", () => {
  it("lists a machine without the field as online and one marked false as offline", () => {
    render(
      <RemotePage
        service={phoneService([COMPUTER, { ...COMPUTER, id: "ws-web-desktop", online: false }])}
      />,
    );
    const cards = within(screen.getByRole("list", { name: "Machines du compte" })).getAllByRole(
      "listitem",
    );
    expect(cards.map((c) => c.textContent)).toEqual([
      expect.stringContaining("En ligne · Linux · Orvane"),
      expect.stringContaining("Hors ligne · Linux · Orvane"),
    ]);
    const buttons = cards.map((c) => within(c).getByRole("button", { name: "Appareiller" }));
    expect(buttons.map((b) => (b as HTMLButtonElement).disabled)).toEqual([false, true]);
  });

  it("pairs through a wrong number, then the right one, then unpairs", async () => {
    const service = phoneService();
    render(<RemotePage service={service} />);
    await tap("Appareiller");
    screen.getByText("Regardez l’écran de Ordinateur de Ada, puis tapez le nombre correspondant.");
    screen.getByText("1:00");
    const held = api.held.get("ws-tauri")!;
    const wrong = held.options.find((n) => n !== held.correct)!;

    await tap(String(wrong));
    expect(screen.getByRole("alert")).toHaveTextContent(
      `${wrong} n’est pas le nombre affiché sur Ordinateur de Ada. Réessayez.`,
    );
    screen.getByRole("button", { name: `Nombre ${wrong}, incorrect` });
    screen.getByRole("button", { name: "Réessayer" });

    await tap(String(held.correct));
    screen.getByText("Appareillé avec Ordinateur de Ada");
    expect(PairingStore.getState().session?.machineId).toBe("ws-tauri");
    await tap("Continuer");
    screen.getByText(/^Appareillé avec Ordinateur de Ada\. Le micro est celui du téléphone\./);
    screen.getByText("Micro téléphone · overlay Mac");
    await tap("Désappareiller");
    screen.getByText("Machines du compte");
    expect(PairingStore.getState().session).toBeNull();
  });

  it("keeps the numbers beside the expiry error until the user starts again", async () => {
    render(<RemotePage service={phoneService()} />);
    await tap("Appareiller");
    const held = api.held.get("ws-tauri")!;
    clock.now = held.expiresAt;
    await tap(String(held.correct));
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Le code a expiré. Relancez l’appareillage.",
    );
    screen.getByRole("button", { name: String(held.correct) });
    await tap("Réessayer");
    screen.getByText("Machines du compte");
  });

  it("cancels a challenge on the service", async () => {
    render(<RemotePage service={phoneService()} />);
    await tap("Appareiller");
    await tap("Annuler");
    expect(api.held.size).toBe(0);
    screen.getByText("Machines du compte");
  });

  it("says so when the number cannot be sent", async () => {
    api.failing = true;
    render(<RemotePage service={phoneService()} />);
    await tap("Appareiller");
    expect(ToastStore.getState().toasts).toEqual([
      expect.objectContaining({
        title: "Appareillage indisponible",
        description: "Le nombre n’a pas pu être envoyé au Mac. Réessayez.",
        variant: "destructive",
      }),
    ]);
    screen.getByText("Machines du compte");
  });

  it("shows a paired machine that went offline, and an account without machines", () => {
    PairingStore.getState().setSession(SESSION);
    const { unmount } = render(
      <RemotePage service={phoneService([{ ...COMPUTER, online: false }])} />,
    );
    screen.getByText(/^Orvane n’est plus joignable sur cet ordinateur\./);
    screen.getByText("Hors ligne");
    unmount();

    PairingStore.getState().clearSession();
    AuthStore.setState({
      user: { firstName: "Ada", lastName: "Lovelace", email: "ada@example.org" },
    });
    render(<RemotePage service={phoneService([])} />);
    screen.getByText("Aucune machine sur ce compte");
    screen.getByText("Ada · Lovelace · ada@example.org");
    AuthStore.setState({ user: null });
  });
});

describe("DesktopPairingDialog", () => {
  it("shows the number a phone asked for and refuses it on the service", async () => {
    const phone = phoneService();
    await phone.beginChallenge("ws-tauri");
    const computer = new PairingService({
      challenges: api,
      localMachineId: "ws-tauri",
      now: () => clock.now,
    });
    render(<DesktopPairingDialog service={computer} />);
    expect(screen.queryByRole("dialog")).toBeNull();

    await act(() => computer.syncPending());
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByTestId("pairing-number")).toHaveTextContent(
      String(api.held.get("ws-tauri")!.correct),
    );
    within(dialog).getByText("Tapez ce nombre sur le téléphone");
    within(dialog).getByText("Un téléphone demande à s’appareiller à Ordinateur de Ada.");
    within(dialog).getByText("1:00");

    await tap("Refuser");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(api.held.size).toBe(0);
  });
});

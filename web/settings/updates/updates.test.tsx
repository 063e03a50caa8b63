import {
  act,
  cleanup,
  fireEvent,
  render,
  renderHook,
  screen,
  waitFor,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../../shared/settings";
import { installFakeBridge } from "../../shared/shell-client/testing";
import { UpdatePrompt } from "./update-prompt";
import { UpdatesPane } from "./updates-pane";
import { failureText, UpdaterStore } from "./updater-store";
import { useUpdateCheckOnStart } from "./use-update-check-on-start";

type Bridge = ReturnType<typeof installFakeBridge>;

const RELEASE = { rid: 7, currentVersion: "0.3.0", version: "0.3.1", rawJson: {} };
const INITIAL = UpdaterStore.getState();

/** The facility as the shell offers it: `releases` answers the checks, one after another. */
function fakeUpdater(
  bridge: Bridge,
  releases: Array<typeof RELEASE | null>,
  chunks = [60, 40],
  contentLength: number | null = 100,
) {
  let checks = 0;
  bridge.on("plugin:updater|check", () => releases[Math.min(checks++, releases.length - 1)]);
  bridge.on("plugin:resources|close", () => null);
  bridge.on("plugin:updater|download_and_install", (args) => {
    const data = contentLength === null ? {} : { contentLength };
    bridge.send(args.onEvent, { event: "Started", data });
    for (const chunkLength of chunks) {
      bridge.send(args.onEvent, { event: "Progress", data: { chunkLength } });
    }
    bridge.send(args.onEvent, { event: "Finished" });
    return null;
  });
  bridge.on("plugin:process|restart", () => null);
  bridge.on("get_app_info", () => "Vantrel Orvane v0.3.0");
}

const settle = () => act(async () => {});

describe("updates", () => {
  let bridge: Bridge;

  beforeEach(() => {
    bridge = installFakeBridge();
    UpdaterStore.setState(INITIAL, true);
    SettingsStore.getState().setUpdateStartupPolicy("prompt");
  });

  afterEach(() => {
    cleanup();
    bridge.remove();
  });

  it("installs at start without a prompt under the policy auto, then offers the restart", async () => {
    fakeUpdater(bridge, [RELEASE]);
    SettingsStore.getState().setUpdateStartupPolicy("auto");
    const progress: Array<number | null> = [];
    const stop = UpdaterStore.subscribe((s) => progress.push(s.progress));
    renderHook(() => useUpdateCheckOnStart());
    await waitFor(() => expect(UpdaterStore.getState().status).toBe("ready"));
    stop();

    expect(UpdaterStore.getState()).toMatchObject({
      status: "ready",
      info: { version: "0.3.1" },
      progress: 100,
      promptOpen: false,
    });
    expect(progress).toEqual(expect.arrayContaining([0, 60]));
    expect(bridge.callsTo("plugin:updater|download_and_install")[0]?.args).toMatchObject({
      rid: 7,
    });

    render(<UpdatesPane />);
    expect(await screen.findByText("Vantrel Orvane v0.3.0")).toBeTruthy();
    expect(screen.getByText("Mise à jour installée, redémarrage nécessaire.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Redémarrer maintenant" }));
    await waitFor(() => expect(bridge.callsTo("plugin:process|restart")).toHaveLength(1));
  });

  it.each([
    ["a known size", 100, [0, 60, 100, 100]],
    ["a size past the announced one", 50, [0, 100, 100, 100]],
    ["no size", null, [0, null, null, 100]],
  ])("counts the progress of a download of %s", async (_, contentLength, seen) => {
    fakeUpdater(bridge, [RELEASE], [60, 40], contentLength);
    const progress: Array<number | null> = [];
    const stop = UpdaterStore.subscribe((s) => progress.push(s.progress));
    await UpdaterStore.getState().install();
    stop();
    expect(progress).toEqual(seen);
  });

  it("ends up to date, not ready, when the release is gone by the second check", async () => {
    fakeUpdater(bridge, [RELEASE, null]);
    await UpdaterStore.getState().check();
    expect(UpdaterStore.getState().status).toBe("available");
    await UpdaterStore.getState().install();

    expect(UpdaterStore.getState()).toMatchObject({
      status: "up-to-date",
      info: null,
      progress: null,
    });
    expect(bridge.callsTo("plugin:updater|download_and_install")).toHaveLength(0);
    render(<UpdatesPane />);
    expect(screen.getByText("Vous utilisez la dernière version.")).toBeTruthy();
  });

  it("offers the update in the prompt; later leaves it available, install now installs", async () => {
    fakeUpdater(bridge, [RELEASE]);
    renderHook(() => useUpdateCheckOnStart());
    render(<UpdatePrompt />);
    expect(await screen.findByText("Version 0.3.1 disponible")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Plus tard" }));
    expect(UpdaterStore.getState()).toMatchObject({ status: "available", promptOpen: false });

    UpdaterStore.getState().openPrompt();
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Installer maintenant" }));
    expect(UpdaterStore.getState().promptOpen).toBe(false);
    await waitFor(() => expect(UpdaterStore.getState().status).toBe("ready"));
  });

  it.each([
    ["a silent check", true, "idle"],
    ["a check by hand", false, "error"],
  ])("keeps the failure's text after %s", async (_, silent, status) => {
    bridge.on("plugin:updater|check", () => {
      throw "Manifeste illisible";
    });
    await UpdaterStore.getState().check({ silent });
    expect(UpdaterStore.getState()).toMatchObject({ status, error: "Manifeste illisible" });
  });

  it.each([
    [
      "a network library's words",
      "Téléchargement de la mise à jour impossible : Couldn't resolve host name",
      "Téléchargement de la mise à jour impossible : le serveur des mises à jour est injoignable. Vérifiez la connexion à Internet.",
    ],
    [
      "the system's words on a write",
      "Installation de la mise à jour impossible : No space left on device",
      "Installation de la mise à jour impossible : l’écriture sur le disque a échoué.",
    ],
    [
      "a parser's words",
      "Manifeste de mise à jour illisible : [json.exception.parse_error.101] syntax error",
      "Manifeste de mise à jour illisible",
    ],
    [
      "the refusal of an older signed archive",
      "Mise à jour refusée : archive signée pour la version 0.2.9, annoncée comme 0.3.1",
      "Mise à jour refusée : archive signée pour la version 0.2.9, annoncée comme 0.3.1",
    ],
    [
      "a tampered archive",
      "Signature de la mise à jour invalide : archive altérée",
      "Signature de la mise à jour invalide : archive altérée",
    ],
    [
      "a French detail",
      "Téléchargement de la mise à jour impossible : le serveur a répondu 404",
      "Téléchargement de la mise à jour impossible : le serveur a répondu 404",
    ],
  ])("turns %s into French and logs them", (_, raw, shown) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(failureText(raw)).toBe(shown);
    expect(warn).toHaveBeenCalledWith(`[orvane] mise à jour en échec : ${raw}`);
    warn.mockRestore();
  });

  it.each([
    ["check", "Vérification des mises à jour impossible"],
    ["install", "Impossible d’installer la mise à jour"],
  ])("titles a failed %s as such, its text a whole sentence", (failedStep, title) => {
    UpdaterStore.setState({ status: "error", error: "Manifeste illisible", failedStep } as never);
    render(<UpdatesPane />);
    expect(screen.getByText(title)).toBeTruthy();
    expect(
      screen.getByText("Manifeste illisible. Votre version actuelle reste utilisable."),
    ).toBeTruthy();
  });

  it("ignores a check while one runs or a download is under way", async () => {
    let answer: (value: unknown) => void = () => {};
    bridge.on("plugin:updater|check", () => new Promise((resolve) => (answer = resolve)));
    const first = UpdaterStore.getState().check();
    await UpdaterStore.getState().check();
    await waitFor(() => expect(bridge.callsTo("plugin:updater|check")).toHaveLength(1));
    UpdaterStore.setState({ status: "downloading" });
    await UpdaterStore.getState().check();
    UpdaterStore.setState({ status: "checking" });
    answer(null);
    await first;
    expect(bridge.callsTo("plugin:updater|check")).toHaveLength(1);
  });

  it.each([
    [
      "idle",
      {},
      "Vérifiez si une version plus récente est disponible.",
      "Vérifier les mises à jour",
    ],
    ["checking", {}, "Vérification en cours…", "Vérifier les mises à jour"],
    [
      "available",
      { info: { version: "0.3.1" } },
      "Version 0.3.1 disponible.",
      "Télécharger et installer",
    ],
    [
      "downloading",
      { progress: 42 },
      "Téléchargement et installation en cours — 42 %",
      "Vérifier les mises à jour",
    ],
    [
      "downloading",
      { progress: null },
      "Téléchargement et installation en cours…",
      "Vérifier les mises à jour",
    ],
    [
      "error",
      { error: "HTTP 500" },
      "HTTP 500. Votre version actuelle reste utilisable.",
      "Réessayer",
    ],
  ])("shows %s %j", (status, fields, line, action) => {
    UpdaterStore.setState({ status: status as never, ...fields });
    render(<UpdatesPane />);
    expect(screen.getByText(line)).toBeTruthy();
    const button = screen.getByRole("button", { name: action }) as HTMLButtonElement;
    expect(button.disabled).toBe(status === "checking" || status === "downloading");
  });

  it("does nothing outside the desktop shell", async () => {
    bridge.remove();
    renderHook(() => useUpdateCheckOnStart());
    await settle();
    expect(UpdaterStore.getState().status).toBe("idle");
    expect(bridge.calls).toHaveLength(0);
  });
});

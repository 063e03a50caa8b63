import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AuthStore, userDisplayName } from "../account";
import { SettingsStore } from "../shared/settings";
import { installFakeBridge } from "../shared/shell-client/testing";
import { DockPane } from "./dock-pane";
import { LanguagePane, SoundsPane } from "./general-panes";
import { languageLabel } from "./labels";
import { MobileSettings, MobileSettingsOverview } from "./mobile-settings";
import { SettingsDialog } from "./settings-dialog";
import { defaultSettingsPane, panesForSurface, type SettingsSurface } from "./panes";
import { SettingsLayout } from "./settings-layout";
import { useDesktopStartupSync } from "./startup-sync";

function renderLayout(surface: SettingsSurface) {
  return render(
    <MemoryRouter>
      <SettingsLayout surface={surface} onClose={() => {}} onOpenLogin={() => {}} />
    </MemoryRouter>,
  );
}

const navButtons = () =>
  within(screen.getByRole("navigation", { name: "Groupes de réglages" }))
    .getAllByRole("button")
    .map((b) => b.textContent);

let bridge: ReturnType<typeof installFakeBridge> | null = null;
afterEach(() => {
  bridge?.remove();
  bridge = null;
  vi.restoreAllMocks();
});

describe("panes per surface", () => {
  it.each([
    [
      "desktop",
      "shortcuts",
      [
        "shortcuts appearance language sounds updates",
        "microphone speechmike overlay widget dock",
        "profile feedback",
      ],
    ],
    [
      "web",
      "appearance",
      ["appearance language sounds", "microphone speechmike", "profile feedback"],
    ],
    ["mobile", "appearance", ["appearance language sounds", "microphone", "profile feedback"]],
  ] as const)("%s: default %s, groups %j", (surface, first, groups) => {
    expect(defaultSettingsPane(surface)).toBe(first);
    const panes = panesForSurface(surface);
    expect(
      ["general", "system", "account"].map((g) =>
        panes
          .filter((p) => p.group === g)
          .map((p) => p.id)
          .join(" "),
      ),
    ).toEqual(groups);
  });

  it.each([
    ["desktop", "Raccourcis clavier", "Général · Raccourcis clavier", false],
    ["web", "Apparence", "Général · Apparence", true],
  ] as const)(
    "the %s frame opens on %s (%s), desktop-only note shown: %s",
    (surface, title, subtitle, note) => {
      renderLayout(surface);
      expect(screen.getByRole("heading", { name: title })).toBeInTheDocument();
      expect(screen.getByText(subtitle)).toBeInTheDocument();
      expect(
        screen.queryByText("Overlay, barre des tâches et mises à jour : application desktop.") !==
          null,
      ).toBe(note);
    },
  );

  it("web navigation: groups collapse to their summary and a chosen pane opens its group", async () => {
    renderLayout("web");
    expect(navButtons()).toEqual([
      "Général",
      "Apparence",
      "Langue",
      "Sons d’interface",
      "Système",
      "Compte",
    ]);
    expect(screen.getByText("Microphone · SpeechMike")).toBeInTheDocument();
    expect(screen.getByText("Profil · Feedback")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Général" }));
    expect(screen.getByRole("button", { name: "Général" })).toHaveAttribute(
      "aria-expanded",
      "false",
    );
    await userEvent.click(screen.getByRole("button", { name: "Système" }));
    await userEvent.click(screen.getByRole("button", { name: "Microphone" }));
    expect(screen.getByRole("button", { name: "Microphone" })).toHaveAttribute(
      "aria-current",
      "page",
    );
    expect(screen.getByText("Système · Microphone")).toBeInTheDocument();
  });

  it("the phone list has no SpeechMike row and shows each pane's value", () => {
    SettingsStore.setState({ language: "de-DE", dictationSounds: false, audioInputDeviceId: null });
    AuthStore.setState({
      isAuthenticated: true,
      user: { firstName: " Ada ", lastName: "", email: "a@b.fr" },
    });
    render(<MobileSettingsOverview onOpen={() => {}} />);
    const rows = screen.getAllByRole("button").map((b) => b.textContent);
    expect(rows).toEqual([
      "ApparenceSystème",
      "LangueDeutsch",
      "Sons d’interfaceDésactivés",
      "MicrophonePar défaut",
      "ProfilAda",
      "Feedback",
    ]);
    AuthStore.setState({ isAuthenticated: false, user: null });
  });
});

describe("opening and closing", () => {
  function Host() {
    const [open, setOpen] = useState(false);
    return (
      <MemoryRouter>
        <button onClick={() => setOpen(true)}>ouvrir</button>
        <SettingsDialog open={open} onOpenChange={setOpen} onOpenLogin={() => {}} />
      </MemoryRouter>
    );
  }

  it("each opening of the dialog starts again from the default pane", async () => {
    bridge = installFakeBridge();
    render(<Host />);
    await userEvent.click(screen.getByRole("button", { name: "ouvrir" }));
    await userEvent.click(await screen.findByRole("button", { name: "Langue" }));
    expect(screen.getByText("Général · Langue")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Fermer les paramètres" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "ouvrir" }));
    expect(await screen.findByText("Général · Raccourcis clavier")).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("a phone opens a pane full screen and comes back to the list", async () => {
    render(<MobileSettings onOpenLogin={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: /^Langue/ }));
    expect(screen.getByRole("heading", { level: 1, name: "Langue" })).toBeInTheDocument();
    expect(screen.getAllByRole("radio")).toHaveLength(4);
    await userEvent.click(screen.getByRole("button", { name: "Retour aux paramètres" }));
    expect(screen.getByRole("button", { name: /^Langue/ })).toBeInTheDocument();
  });
});

describe("labels", () => {
  it.each([
    ["fr-FR", "Français"],
    ["en-GB", "English (UK)"],
    ["pt-BR", "pt-BR"],
  ])("languageLabel(%s) is %s", (code, label) => expect(languageLabel(code)).toBe(label));

  it.each([
    [{ firstName: "Ada", lastName: "Lovelace", email: "a@b.fr" }, "Ada Lovelace"],
    [{ firstName: "", lastName: " ", email: "a@b.fr" }, "a@b.fr"],
    [{ lastName: "Lovelace" }, "Lovelace"],
  ])("userDisplayName(%j) is %s", (user, name) => expect(userDisplayName(user)).toBe(name));
});

describe("LanguagePane", () => {
  it('offers "English (UK)" only while it is the stored language', async () => {
    SettingsStore.setState({ language: "en-GB" });
    render(<LanguagePane surface="desktop" />);
    const options = () => screen.getAllByRole("button").map((b) => b.textContent);
    expect(options()).toEqual(["Français", "English", "Deutsch", "Español", "English (UK)"]);
    expect(screen.getByRole("button", { name: "English (UK)" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    await userEvent.click(screen.getByRole("button", { name: "Français" }));
    expect(SettingsStore.getState().language).toBe("fr-FR");
    expect(options()).toEqual(["Français", "English", "Deutsch", "Español"]);
    expect(screen.getByText("Français — appliqué aux prochaines dictées.")).toBeInTheDocument();
    // Only French exists for the interface: no choice claims to change it.
    expect(screen.getByText(/L’interface reste en français\./)).toBeInTheDocument();
  });
});

describe("SoundsPane", () => {
  it.each([
    [true, true],
    [false, false],
  ])("inside the desktop shell %s, the system-sound section shows: %s", async (shell, shown) => {
    if (shell) bridge = installFakeBridge();
    SettingsStore.setState({ systemAudioMode: "off" });
    render(<SoundsPane surface="desktop" />);
    expect(screen.queryByText("Son système pendant la dictée") !== null).toBe(shown);
    if (!shown) return;
    await userEvent.click(screen.getByRole("button", { name: "Couper le son" }));
    expect(SettingsStore.getState().systemAudioMode).toBe("mute");
  });

  it.each([
    ["desktop", true, "Défaut : activés. Le réglage s’applique immédiatement."],
    ["desktop", false, null],
    ["web", true, "Les sons sont activés sur cet appareil."],
    ["mobile", false, "Défaut : activés"],
  ] as const)("%s with sounds %s hints %s", (surface, on, hint) => {
    SettingsStore.setState({ dictationSounds: on });
    const { container } = render(<SoundsPane surface={surface} />);
    const first = container.querySelector("#settings-dictation-sounds")!.closest("div")!;
    expect(first.querySelector("p")?.textContent ?? null).toBe(hint);
  });
});

describe("Dock and start at login", () => {
  function shell(startAtLogin: boolean | Error) {
    bridge = installFakeBridge()
      .on("set_dock_visible", () => null)
      .on("plugin:autostart|enable", () => null)
      .on("plugin:autostart|disable", () => null)
      .on("plugin:autostart|is_enabled", () => {
        if (startAtLogin instanceof Error) throw startAtLogin;
        return startAtLogin;
      });
    return bridge;
  }
  const sent = () => bridge!.calls.map((c) => `${c.name} ${JSON.stringify(c.args)}`);

  it("the pane stores each choice and hands it to the system", async () => {
    shell(false);
    SettingsStore.setState({ showInDock: true, launchAtStartup: false });
    render(<DockPane />);
    await userEvent.click(
      screen.getByRole("switch", { name: "Afficher dans la barre des tâches" }),
    );
    await userEvent.click(
      screen.getByRole("switch", { name: "Lancer au démarrage de la session" }),
    );
    await userEvent.click(
      screen.getByRole("switch", { name: "Lancer au démarrage de la session" }),
    );
    await waitFor(() =>
      expect(sent()).toEqual([
        'set_dock_visible {"visible":false}',
        "plugin:autostart|enable {}",
        "plugin:autostart|disable {}",
      ]),
    );
    expect(SettingsStore.getState()).toMatchObject({ showInDock: false, launchAtStartup: false });
  });

  it("outside the shell only the start-at-login row shows, and it calls nothing", () => {
    render(<DockPane />);
    expect(
      screen.queryByRole("switch", { name: "Afficher dans la barre des tâches" }),
    ).not.toBeInTheDocument();
    expect(
      screen.getByRole("switch", { name: "Lancer au démarrage de la session" }),
    ).toBeInTheDocument();
  });

  function Sync() {
    useDesktopStartupSync();
    return null;
  }

  it.each([
    [true, true],
    [false, false],
    [new Error("D-Bus absent"), false],
  ])(
    "at start the stored Dock choice is applied and start at login (%s) is read back as %s",
    async (system, stored) => {
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      shell(system);
      SettingsStore.setState({ showInDock: false, launchAtStartup: !stored });
      render(<Sync />);
      await waitFor(() => expect(SettingsStore.getState().launchAtStartup).toBe(stored));
      expect(sent()).toEqual([
        'set_dock_visible {"visible":false}',
        "plugin:autostart|is_enabled {}",
      ]);
      expect(warn.mock.calls.length > 0).toBe(system instanceof Error);
    },
  );

  it("a failed Dock call is only logged", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    shell(false).on("set_dock_visible", () => {
      throw "Fenêtre absente";
    });
    render(<DockPane />);
    await act(() =>
      userEvent.click(screen.getByRole("switch", { name: "Afficher dans la barre des tâches" })),
    );
    await waitFor(() =>
      expect(warn).toHaveBeenCalledWith("[orvane:system] set_dock_visible KO", "Fenêtre absente"),
    );
  });
});

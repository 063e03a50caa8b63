import { act, render, screen, waitFor } from "@testing-library/react";
import { useEffect } from "react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../account";
import { AssistantSessionStore, DictationStore } from "../../dictation";
import { installMatchMedia } from "../../test-support/media";
import { MainRouter } from "./main-router";
import {
  hidesNewDocumentButton,
  isNavItemActive,
  MAIN_NAV_ITEMS,
  pageTitleFor,
  SETTINGS_NAV_ITEM,
} from "./navigation";
import { REDUCED_MOTION_QUERY } from "../../shared/platform";
import { AppLayout, NARROW_QUERY } from "./app-layout";
import { useDictationCommands, type LayoutCommands } from "../../shared/layout-commands";

describe("pageTitleFor", () => {
  it.each([
    ["/", "Accueil", "fa-house"],
    ["/documents", "Documents", "fa-folder-open"],
    ["/documents/42", "Document", "fa-folder-open"],
    ["/documents/42/x", "Documents", "fa-folder-open"],
    ["/dictionary", "Dictionnaire", "fa-book-open"],
    ["/shortcuts", "Raccourcis texte", "fa-rabbit"],
    ["/templates", "Modèles", "fa-file-lines"],
    ["/history", "Historique", "fa-clock-rotate-left"],
    ["/history/7", "Historique", "fa-clock-rotate-left"],
    ["/settings", "Paramètres", "fa-gear"],
    ["/remote", "Télécommande", "fa-tower-broadcast"],
    ["/remote/pair", "Télécommande", "fa-tower-broadcast"],
    ["/historyx", "Accueil", "fa-house"],
    ["/inconnu", "Accueil", "fa-house"],
  ])("%s is titled %s", (path, title, icon) => {
    const result = pageTitleFor(path);
    expect(result.title).toBe(title);
    expect(result.icon).toBe(`fa-duotone fa-solid ${icon}`);
  });

  it.each([
    ["/", "/", true],
    ["/", "/documents", false],
    ["/documents", "/documents/42", true],
    ["/documents", "/documentsx", false],
    ["/dictionary", "/dictionary/a/b", true],
  ])("%s is active at %s: %s", (itemPath, path, active) => {
    const item = MAIN_NAV_ITEMS.find((i) => i.path === itemPath)!;
    expect(isNavItemActive(item, path)).toBe(active);
  });

  it.each([
    ["/settings", true],
    ["/remote", true],
    ["/remote/x", true],
    ["/remotex", false],
    ["/", false],
  ])("the phone header's new-document button is hidden at %s: %s", (path, hidden) => {
    expect(hidesNewDocumentButton(path)).toBe(hidden);
  });
});

const probe = { path: "", back: () => {} };
function LocationProbe() {
  const location = useLocation();
  const navigate = useNavigate();
  useEffect(() => {
    probe.path = location.pathname;
    probe.back = () => void navigate(-1);
  });
  return null;
}

function renderAt(...entries: string[]) {
  return render(
    <MemoryRouter initialEntries={entries} initialIndex={entries.length - 1}>
      <MainRouter />
      <LocationProbe />
    </MemoryRouter>,
  );
}

const heading = () => screen.queryByRole("heading", { level: 1 })?.textContent;

// The settings dialog comes with the layout's services, after the frame's first paint.
const findSettingsDialog = () =>
  screen.findByRole("dialog", { name: "Paramètres" }, { timeout: 15_000 });

describe("MainRouter", () => {
  // The session start-up calls the service; these tests are about the frame, so it never answers.
  beforeEach(() => {
    vi.stubGlobal("fetch", () => new Promise(() => {}));
  });

  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it.each([
    ["/", "Accueil"],
    ["/documents", "Documents"],
    ["/documents/42", "Document"],
    ["/history/7", "Historique"],
    ["/settings", "Paramètres"],
  ])("shows %s in the layout titled %s", (path, title) => {
    renderAt(path);
    expect(probe.path).toBe(path);
    expect(heading()).toBe(title);
  });

  it.each(["/inconnu", "/documents/42/x"])(
    "replaces %s by / without leaving it in the history",
    (path) => {
      renderAt("/documents", path);
      expect(probe.path).toBe("/");
      act(() => probe.back());
      expect(probe.path).toBe("/documents");
    },
  );

  it("keeps the login page and its callbacks outside the layout", () => {
    renderAt("/login");
    expect(screen.queryByRole("navigation", { name: "Navigation" })).not.toBeInTheDocument();
    expect(heading()).toBeUndefined();
  });

  it.each([
    [767, true],
    [768, false],
  ])("collapses the sidebar at %i px: %s", (width, collapsed) => {
    installMatchMedia((q) => q === NARROW_QUERY && width <= 767);
    renderAt("/");
    const home = screen.getByRole("button", { name: "Accueil" });
    expect(home.textContent).toBe(collapsed ? "" : "Accueil");
    expect(screen.queryByText(/^v0\.3\.0 · 1625de7 · \d\d\/\d\d \d\d:\d\d$/)).toSatisfy((el) =>
      collapsed ? el === null : el !== null,
    );
  });

  it("marks the current entry and moves between pages", async () => {
    renderAt("/");
    expect(screen.getByRole("button", { name: "Accueil" })).toHaveAttribute("aria-current", "page");
    await userEvent.click(screen.getByRole("button", { name: "Dictionnaire" }));
    expect(probe.path).toBe("/dictionary");
    expect(heading()).toBe("Dictionnaire");
    expect(screen.getByRole("button", { name: "Dictionnaire" })).toHaveAttribute(
      "aria-current",
      "page",
    );
    await userEvent.click(screen.getByRole("button", { name: SETTINGS_NAV_ITEM.label }));
    expect(await findSettingsDialog()).toBeInTheDocument();
    expect(probe.path).toBe("/dictionary");
    // The modal hides the page behind it from the accessibility tree.
    const entry = screen.getByRole("button", { name: SETTINGS_NAV_ITEM.label, hidden: true });
    expect(entry).toHaveAttribute("aria-current", "page");
  });

  it.each([
    ["a computer", "Mozilla/5.0 (X11; Linux x86_64)", "/documents", true],
    ["a phone", "Mozilla/5.0 (iPhone) Mobile", "/settings", false],
  ])(
    "the settings command on %s (%s) leads to %s, in a dialog: %s",
    async (_, agent, path, dialog) => {
      vi.spyOn(navigator, "userAgent", "get").mockReturnValue(agent);
      let commands: LayoutCommands = {};
      function CommandProbe() {
        const received = useDictationCommands();
        useEffect(() => {
          commands = received;
        });
        return null;
      }
      render(
        <MemoryRouter initialEntries={["/documents"]}>
          <Routes>
            <Route element={<AppLayout />}>
              <Route path="documents" element={<CommandProbe />} />
              <Route path="settings" element={null} />
            </Route>
          </Routes>
          <LocationProbe />
        </MemoryRouter>,
      );
      act(() => commands.openSettings?.());
      expect(probe.path).toBe(path);
      if (dialog) expect(await findSettingsDialog()).toBeVisible();
      else expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    },
  );

  it("greets a signed-in user and signs them out from the account menu", async () => {
    AuthStore.setState({
      isAuthenticated: true,
      accessToken: "jeton",
      user: { firstName: "Ada", email: "ada@exemple.fr" },
    });
    renderAt("/");
    expect(heading()).toBe("Bonjour Ada");
    await userEvent.click(screen.getByRole("button", { name: "Compte" }));
    await userEvent.click(await screen.findByRole("menuitem", { name: "Déconnexion" }));
    // The logout is the services' (loaded after the frame's first paint).
    await waitFor(() => expect(AuthStore.getState().isAuthenticated).toBe(false));
    expect(heading()).toBe("Accueil");
    expect(screen.getByRole("button", { name: "Inscription gratuite" })).toBeInTheDocument();
  });

  it("offers sign-up and login to nobody signed in", () => {
    renderAt("/");
    expect(screen.getByRole("button", { name: "Inscription gratuite" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Connexion" })).toBeInTheDocument();
  });

  describe("on a phone", () => {
    const phone = () =>
      vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (iPhone) Mobile");

    it.each([
      ["/documents", true],
      ["/", true],
      ["/documents/42", false],
      ["/history/7", false],
    ])("at %s shows header and tab bar: %s", (path, framed) => {
      phone();
      renderAt(path);
      expect(screen.queryByRole("navigation", { name: "Navigation" })).not.toBeInTheDocument();
      expect(screen.queryByRole("tablist", { name: "Navigation mobile" }) !== null).toBe(framed);
      expect(heading() !== undefined).toBe(framed);
    });

    it("keeps Documents active below /documents and Accueil only on /", () => {
      phone();
      renderAt("/documents");
      expect(screen.getByRole("tab", { name: "Documents" })).toHaveAttribute(
        "aria-selected",
        "true",
      );
      expect(screen.getByRole("tab", { name: "Accueil" })).toHaveAttribute(
        "aria-selected",
        "false",
      );
    });
  });

  // The page may already show part of the text: the wait is shown all the same.
  it.each([
    ["transcribing", "Transcription…"],
    ["structuring", "Restructuration…"],
  ] as const)("covers the page while a dictation is processing (%s)", (stage, label) => {
    renderAt("/documents");
    expect(screen.queryByText(label)).not.toBeInTheDocument();
    act(() => {
      AssistantSessionStore.getState().setStage(stage);
      DictationStore.setState({ status: "processing", partialTranscript: "Toux sèche" });
    });
    expect(screen.getByText(label).closest("[role=status]")).toHaveAttribute("aria-live", "polite");
    act(() => {
      DictationStore.setState({ status: "idle", partialTranscript: "" });
      AssistantSessionStore.getState().endSession();
    });
    expect(screen.queryByText(label)).not.toBeInTheDocument();
  });

  describe("route animation", () => {
    const wrapper = () => screen.getByRole("main").firstElementChild!;

    it.each([
      [false, true],
      [true, false],
    ])("with reduced motion %s, a route change animates: %s", async (reduced, animates) => {
      installMatchMedia((q) => reduced && q === REDUCED_MOTION_QUERY);
      renderAt("/");
      expect(wrapper()).not.toHaveClass("animate-view-enter");
      await userEvent.click(screen.getByRole("button", { name: "Modèles" }));
      expect(wrapper().classList.contains("animate-view-enter")).toBe(animates);
    });
  });
});

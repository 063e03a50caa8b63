import { act, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../shared/shell-client/testing";
import { ToastStore } from "../shared/ui";
import { AuthStore } from "./auth-store";
import {
  AUTH_RETURN_KEY,
  hubCallbackUrl,
  hubLoginUrl,
  isHubListenerPort,
  loopbackHubAuthUrl,
  saveAuthReturnPath,
  startDesktopHubAuth,
  takeAuthReturnPath,
} from "./hub-login";
import { BEACON_FRAME_TITLE, DesktopAuthPage } from "./hub/desktop-auth-page";
import { HubAuthPage } from "./hub/hub-auth-page";
import { useHubStarter } from "./hub/hub-starter";
import { LoginPage } from "./hub/login-page";
import { HistoryAuthPrompt } from "./hub/history-auth-prompt";
import { ProfileSettings } from "./hub/profile-settings";
import { tokenWith } from "./testing/tokens";
import { useHubLogin } from "./use-hub-login";

const fetchMock = vi.fn((): Promise<Response> =>
  Promise.reject(new TypeError("no network in unit tests")),
);

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true);
  vi.stubGlobal("fetch", fetchMock);
  fetchMock.mockClear();
});
afterEach(() => vi.unstubAllGlobals());

describe("login addresses", () => {
  it.each([
    [5170, true],
    [5179, true],
    ["5175", true],
    [5169, false],
    [5180, false],
    [5170.5, false],
    ["5170abc", false],
    ["", false],
    [undefined, false],
  ])("isHubListenerPort(%j) is %s", (value, expected) => {
    expect(isHubListenerPort(value)).toBe(expected);
  });

  it("builds the callbacks and the portal's URL", () => {
    expect(hubCallbackUrl(5171, "https://app.example.test")).toBe(
      "https://app.example.test/desktop-auth/5171",
    );
    expect(hubCallbackUrl(5171, null)).toBe("http://127.0.0.1:5171/hub-auth");
    expect(loopbackHubAuthUrl(5170, "a+b/c", "d e")).toBe(
      "http://127.0.0.1:5170/hub-auth/a%2Bb%2Fc/d%20e",
    );
    expect(
      hubLoginUrl(
        "https://hub.example.test/",
        "register",
        "https://app.example.test/desktop-auth/5170",
      ),
    ).toBe(
      "https://hub.example.test/register?callback=https%3A%2F%2Fapp.example.test%2Fdesktop-auth%2F5170&scope=orvane",
    );
  });

  it.each([
    ["/documents/abc-1_2", "/documents/abc-1_2"],
    ["/", "/"],
    ["https://evil.example/x", "/"],
    ["//evil.example", "/"],
    ["/documents?x=1", "/"],
    ["/d%C3%A9", "/"],
  ])("takeAuthReturnPath with %j stored gives %j and removes it", (stored, expected) => {
    sessionStorage.setItem(AUTH_RETURN_KEY, stored);
    expect(takeAuthReturnPath()).toBe(expected);
    expect(sessionStorage.getItem(AUTH_RETURN_KEY)).toBeNull();
  });

  it("keeps only in-app paths", () => {
    saveAuthReturnPath("javascript:alert(1)");
    expect(sessionStorage.getItem(AUTH_RETURN_KEY)).toBeNull();
    saveAuthReturnPath("/history/7");
    expect(takeAuthReturnPath("/x")).toBe("/history/7");
    expect(takeAuthReturnPath("/x")).toBe("/x");
  });
});

describe("the desktop login", () => {
  it.each([
    [
      "handed to the browser, says so with its address",
      () => 5172,
      "Connexion dans votre navigateur",
    ],
    [
      "that cannot start, says why",
      () => {
        throw "Aucun port libre dans la plage 5170-5179";
      },
      "Connexion impossible",
    ],
  ])("a login %s", async (_, listener, title) => {
    const bridge = installFakeBridge();
    ToastStore.setState({ toasts: [] });
    try {
      bridge.on("start_hub_listener", listener).on("plugin:shell|open", () => null);
      const { result } = renderHook(() => useHubStarter(), { wrapper: MemoryRouter });
      act(() => result.current("login"));
      await waitFor(() => expect(ToastStore.getState().toasts).toHaveLength(1));
      const [shown] = ToastStore.getState().toasts;
      expect(shown?.title).toBe(title);
      if (title === "Connexion dans votre navigateur") {
        expect(shown?.description).toContain("http://localhost:8000/hub/login?callback=");
        expect(shown?.action?.label).toBe("Copier l’adresse");
      }
    } finally {
      bridge.remove();
    }
  });

  it("opens the portal with the callback of the listener's port, and nothing when none starts", async () => {
    const bridge = installFakeBridge();
    try {
      bridge.on("start_hub_listener", () => 5172).on("plugin:shell|open", () => null);
      await startDesktopHubAuth("http://localhost:8000/hub", "login", null);
      expect(bridge.callsTo("plugin:shell|open").map((c) => c.args)).toEqual([
        {
          path: "http://localhost:8000/hub/login?callback=http%3A%2F%2F127.0.0.1%3A5172%2Fhub-auth&scope=orvane",
        },
      ]);
      bridge.on("start_hub_listener", () => {
        throw "Aucun port libre dans la plage 5170-5179";
      });
      await expect(startDesktopHubAuth("http://h/hub", "register", null)).rejects.toBe(
        "Aucun port libre dans la plage 5170-5179",
      );
      expect(bridge.callsTo("plugin:shell|open")).toHaveLength(1);
    } finally {
      bridge.remove();
    }
  });

  it("signs in with a delivered pair and goes back to the stored path", async () => {
    const bridge = installFakeBridge();
    let where = "";
    function Probe() {
      useHubLogin();
      where = useLocation().pathname;
      return null;
    }
    try {
      sessionStorage.setItem(AUTH_RETURN_KEY, "/documents/42");
      render(
        <MemoryRouter initialEntries={["/history"]}>
          <Probe />
        </MemoryRouter>,
      );
      await waitFor(() => expect(bridge.listenerCount("hub-auth-tokens")).toBe(1));
      const access = tokenWith({ uid: "u-7", sub: "ines@example.test", scope: "orvane" });
      act(() => bridge.deliver("hub-auth-tokens", { access_token: "", refresh_token: "r" }));
      expect(AuthStore.getState().isAuthenticated).toBe(false);
      act(() => bridge.deliver("hub-auth-tokens", { access_token: access, refresh_token: "r" }));
      await waitFor(() => expect(where).toBe("/documents/42"));
      expect(AuthStore.getState()).toMatchObject({
        accessToken: access,
        refreshToken: "r",
        isAuthenticated: true,
        user: { id: "u-7" },
      });
    } finally {
      bridge.remove();
    }
  });
});

function renderAt(path: string) {
  let where = "";
  function Where() {
    where = useLocation().pathname;
    return null;
  }
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/login" element={<LoginPage />} />
        <Route path="/hub-auth/:accessToken/:refreshToken" element={<HubAuthPage />} />
        <Route
          path="/desktop-auth/:port/:accessToken/:refreshToken"
          element={<DesktopAuthPage />}
        />
        <Route path="*" element={null} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
  return () => where;
}

describe("the callback pages", () => {
  it("hands the pair to the listener four ways", () => {
    renderAt("/desktop-auth/5170/a+b/c");
    const target = "http://127.0.0.1:5170/hub-auth/a%2Bb/c";
    expect(screen.getByText("Connexion réussie")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Ouvrir Vantrel Orvane" }).getAttribute("href")).toBe(
      target,
    );
    expect(
      document.querySelector(`iframe[title="${BEACON_FRAME_TITLE}"]`)?.getAttribute("src"),
    ).toBe(target);
    expect(document.querySelector(`img[src="${target}"]`)).not.toBeNull();
    expect(fetchMock).toHaveBeenCalledWith(target, { mode: "no-cors", cache: "no-store" });
  });

  it.each(["/desktop-auth/5169/a/b", "/desktop-auth/51700/a/b", "/desktop-auth/x/a/b"])(
    "%s shows the invalid-callback text and calls nothing",
    (path) => {
      renderAt(path);
      expect(
        screen.getByText(
          "Callback desktop invalide. Réessayez depuis l'application Vantrel Orvane.",
        ),
      ).toBeTruthy();
      expect(fetchMock).not.toHaveBeenCalled();
      expect(document.querySelector("iframe, img")).toBeNull();
    },
  );

  it("signs the browser in and goes on to the stored path", async () => {
    sessionStorage.setItem(AUTH_RETURN_KEY, "/history");
    const access = tokenWith({ uid: "u-9", scope: "orvane" });
    const where = renderAt(`/hub-auth/${access}/refresh-9`);
    await waitFor(() => expect(where()).toBe("/history"));
    expect(AuthStore.getState()).toMatchObject({
      isAuthenticated: true,
      refreshToken: "refresh-9",
    });
  });

  it("a slow scope or workspace offers to go on, and going on leaves at once", async () => {
    vi.useFakeTimers();
    try {
      fetchMock.mockImplementation(() => new Promise(() => undefined));
      sessionStorage.setItem(AUTH_RETURN_KEY, "/documents");
      const where = renderAt(`/hub-auth/${tokenWith({ uid: "u-3" })}/r-3`);
      expect(screen.getByText("Connexion en cours...")).toBeTruthy();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(10_000);
      });
      expect(screen.getByText(/La connexion prend plus de temps que prévu/)).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: "Continuer" }));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(where()).toBe("/documents");
      expect(AuthStore.getState().refreshToken).toBe("r-3");
    } finally {
      fetchMock.mockImplementation(() => Promise.reject(new TypeError("no network in unit tests")));
      vi.useRealTimers();
    }
  });

  it("the login page sends the browser to the portal with its own callback", async () => {
    const assign = vi.fn();
    vi.stubGlobal("location", { ...window.location, assign, origin: "https://app.example.test" });
    renderAt("/login");
    await userEvent.click(screen.getByRole("button", { name: "Créer un compte" }));
    expect(assign).toHaveBeenCalledWith(
      "http://localhost:8000/hub/register?callback=https%3A%2F%2Fapp.example.test%2Fhub-auth&scope=orvane",
    );
  });
});

describe("HistoryAuthPrompt", () => {
  it("offers both ways in", async () => {
    const open = vi.fn();
    render(<HistoryAuthPrompt variant="section" onOpenAuth={open} />);
    await userEvent.click(screen.getByRole("button", { name: "Créer un compte" }));
    await userEvent.click(screen.getByRole("button", { name: "Se connecter" }));
    expect(open.mock.calls).toEqual([["register"], ["login"]]);
  });
});

describe("ProfileSettings", () => {
  it.each([
    ["desktop", "Créez un compte pour synchroniser l’historique", "Se connecter via Vantrel Hub"],
    ["web", "Session anonyme", "Se connecter via Hub"],
    ["mobile", "Créez un compte", "Se connecter via Vantrel Hub"],
  ] as const)("anonymous on %s: %s, and both ways in", async (surface, heading, signIn) => {
    const open = vi.fn();
    render(<ProfileSettings surface={surface} onOpenAuth={open} />);
    expect(screen.getByRole("heading", { name: heading })).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: signIn }));
    await userEvent.click(screen.getByRole("button", { name: "Créer un compte" }));
    expect(open.mock.calls).toEqual([["login"], ["register"]]);
  });

  it("signed in: loads the profile once, then shows the account and signs out", async () => {
    fetchMock.mockImplementationOnce(() =>
      Promise.resolve(
        new Response(
          JSON.stringify({
            user: { email: "ines@example.test" },
            professional: { first_name: "Inès", last_name: "Martin" },
          }),
          { status: 200, headers: { "Content-Type": "application/json" } },
        ),
      ),
    );
    AuthStore.getState().initializeFromTokens(
      tokenWith({ uid: "u-1", sub: "ines@example.test", scope: "orvane" }),
      "r",
    );
    const logout = vi.fn();
    render(<ProfileSettings surface="desktop" onOpenAuth={vi.fn()} onLogout={logout} />);
    expect(screen.getByText("Chargement du profil")).toBeTruthy();
    expect(await screen.findByText("Inès Martin")).toBeTruthy();
    expect(screen.getByText("Compte Vantrel Hub")).toBeTruthy();
    expect(screen.getByText("ines@example.test")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Se déconnecter" }));
    expect(logout).toHaveBeenCalledTimes(1);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });
});

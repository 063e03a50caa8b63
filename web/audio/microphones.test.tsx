import {
  act,
  fireEvent,
  render,
  renderHook,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../shared/settings";
import { installFakeBridge } from "../shared/shell-client/testing";
import { MicPermissionBanner } from "./mic-permission-banner";
import { MicrophoneSettings } from "./microphone-settings";
import { isPermissionDeniedError, useMicrophonePermission } from "./microphones";

const denied = () => Object.assign(new Error("Permission denied"), { name: "NotAllowedError" });

interface FakeMedia {
  getUserMedia: ReturnType<typeof vi.fn>;
  enumerateDevices: ReturnType<typeof vi.fn>;
  stops: number;
  fireDeviceChange: () => void;
}

function installMedia(devices: Partial<MediaDeviceInfo>[], refuse?: unknown): FakeMedia {
  const listeners = new Set<() => void>();
  const media: FakeMedia = {
    stops: 0,
    getUserMedia: vi.fn(async () => {
      if (refuse) throw refuse;
      return { getTracks: () => [{ stop: () => (media.stops += 1) }] };
    }),
    enumerateDevices: vi.fn(async () => devices),
    fireDeviceChange: () => listeners.forEach((l) => l()),
  };
  Object.defineProperty(navigator, "mediaDevices", {
    configurable: true,
    value: {
      getUserMedia: media.getUserMedia,
      enumerateDevices: media.enumerateDevices,
      addEventListener: (_: string, l: () => void) => listeners.add(l),
      removeEventListener: (_: string, l: () => void) => listeners.delete(l),
    },
  });
  return media;
}

function installPermissionQuery(answer: string | Error | null) {
  Object.defineProperty(navigator, "permissions", {
    configurable: true,
    value:
      answer === null
        ? undefined
        : {
            query: vi.fn(async () => {
              if (answer instanceof Error) throw answer;
              return { state: answer };
            }),
          },
  });
}

afterEach(() => {
  Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: undefined });
  installPermissionQuery(null);
  SettingsStore.setState({ audioInputDeviceId: null });
});

const MICS = [
  { kind: "audioinput", deviceId: "default", label: "Défaut" },
  { kind: "audioinput", deviceId: "abcdef0123456789", label: "" },
  { kind: "audiooutput", deviceId: "out", label: "Haut-parleurs" },
  { kind: "audioinput", deviceId: "usb", label: "TestMic" },
] as Partial<MediaDeviceInfo>[];

describe("the microphone pane", () => {
  it("lists the inputs, names an unlabelled one by its id and stores the choice", async () => {
    const media = installMedia(MICS);
    render(<MicrophoneSettings surface="web" />);
    const select = await screen.findByRole("combobox", { name: "Microphone d’entrée" });
    expect([...(select as HTMLSelectElement).options].map((o) => [o.value, o.text])).toEqual([
      ["", "Microphone par défaut"],
      ["default", "Défaut"],
      ["abcdef0123456789", "Microphone abcdef01"],
      ["usb", "TestMic"],
    ]);
    expect(media.stops).toBe(1);
    fireEvent.change(select, { target: { value: "usb" } });
    expect(SettingsStore.getState().audioInputDeviceId).toBe("usb");
    fireEvent.change(select, { target: { value: "" } });
    expect(SettingsStore.getState().audioInputDeviceId).toBeNull();
    expect(screen.getByRole("switch")).toHaveAttribute("id", "settings-teleconsult-web");

    // A device plugged in later is listed without a retry.
    MICS.push({ kind: "audioinput", deviceId: "bt", label: "Casque" });
    await act(async () => media.fireDeviceChange());
    expect(await screen.findByRole("option", { name: "Casque" })).toBeInTheDocument();
    MICS.pop();
  });

  it("keeps a stored device that is no longer listed", async () => {
    installMedia(MICS);
    SettingsStore.setState({ audioInputDeviceId: "gone" });
    render(<MicrophoneSettings surface="desktop" />);
    await screen.findByRole("option", { name: "TestMic" });
    expect(SettingsStore.getState().audioInputDeviceId).toBe("gone");
  });

  it.each([
    ["linux", null],
    ["macos", "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"],
    ["windows", "ms-settings:privacy-microphone"],
  ])(
    "on %s, a refusal offers the system settings only where they can open",
    async (platform, address) => {
      const bridge = installFakeBridge();
      try {
        bridge.on("get_platform", () => platform).on("plugin:shell|open", () => null);
        installMedia(MICS, denied());
        render(<MicrophoneSettings surface="desktop" />);
        expect(await screen.findByText("Accès au microphone refusé")).toBeInTheDocument();
        expect(
          screen.getByText(/^Le système bloque le micro pour Vantrel Orvane\./),
        ).toBeInTheDocument();
        const select = screen.getByRole("combobox", { name: "Microphone d’entrée" });
        expect(select).toBeDisabled();
        expect(
          screen.getByRole("option", { name: "Indisponible — permission refusée" }),
        ).toBeInTheDocument();
        await waitFor(() => expect(bridge.calls.map((c) => c.name)).toContain("get_platform"));
        await act(() => Promise.resolve());
        const open = screen.queryByRole("button", { name: "Ouvrir les réglages système" });
        if (!address) {
          expect(open).toBeNull();
        } else {
          fireEvent.click(open!);
          await waitFor(() =>
            expect(
              bridge.calls.filter((c) => c.name === "plugin:shell|open").map((c) => c.args),
            ).toEqual([{ path: address }]),
          );
        }
        expect(screen.getByRole("button", { name: "Réessayer" })).toBeInTheDocument();
      } finally {
        bridge.remove();
      }
    },
  );

  it.each([
    [
      "mobile",
      `Safari bloque le micro pour ${window.location.hostname}. Autorisez-le dans Réglages iOS → Safari → Microphone, puis revenez ici.`,
    ],
    [
      "web",
      "Le navigateur a bloqué le micro. Autorisez-le dans les réglages du site, puis réessayez.",
    ],
  ] as const)(
    "on the %s surface a refusal says how to allow it, and a retry lists again",
    async (surface, text) => {
      const media = installMedia(MICS, denied());
      render(<MicrophoneSettings surface={surface} />);
      expect(await screen.findByText(text)).toBeInTheDocument();
      expect(screen.queryByRole("button", { name: "Ouvrir les réglages système" })).toBeNull();
      if (surface === "mobile") expect(screen.getByText("Refusée")).toBeInTheDocument();
      media.getUserMedia.mockResolvedValue({ getTracks: () => [] });
      fireEvent.click(screen.getByRole("button", { name: "Réessayer" }));
      expect(await screen.findByRole("option", { name: "TestMic" })).toBeInTheDocument();
      expect(screen.queryByText(text)).toBeNull();
    },
  );

  it.each([
    [
      "no media devices",
      undefined,
      "Micro indisponible dans ce contexte (navigateur ou fenêtre non sécurisée)",
    ],
    ["a failure that is no error", "occupé", "Impossible de lister les microphones"],
    ["an error", new Error("Périphérique occupé"), "Périphérique occupé"],
  ])("with %s the pane shows the reason", async (_, failure, text) => {
    if (failure === undefined) {
      Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: undefined });
    } else installMedia(MICS, failure);
    render(<MicrophoneSettings surface="web" />);
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.getByRole("combobox")).not.toBeDisabled();
  });
});

describe("the microphone pane's shared pieces", () => {
  it("waits with the settings' loading bars, then says a refusal in the settings' danger callout", async () => {
    let refuse: (error: unknown) => void = () => undefined;
    const media = installMedia(MICS);
    media.getUserMedia.mockReturnValue(new Promise((_, reject) => (refuse = reject)));
    render(<MicrophoneSettings surface="web" />);
    const loading = await screen.findByRole("status");
    expect(loading).toHaveAttribute("aria-busy", "true");
    expect(loading).toHaveTextContent("Chargement du réglage Microphone");

    await act(async () => refuse(denied()));
    const alert = await screen.findByRole("alert");
    expect(alert.querySelector(".fa-triangle-exclamation")).not.toBeNull();
    expect(within(alert).getByText("Accès au microphone refusé")).toBeInTheDocument();
    expect(alert).toHaveTextContent(
      "Le navigateur a bloqué le micro. Autorisez-le dans les réglages du site, puis réessayez.",
    );
  });
});

describe("isPermissionDeniedError", () => {
  it.each([
    [{ name: "NotAllowedError" }, true],
    [{ name: "PermissionDeniedError" }, true],
    [new Error("Permission dismissed"), true],
    [new Error("Request NOT ALLOWED by the user agent"), true],
    [new Error("Could not start audio source"), false],
    ["Permission denied", false],
    [null, false],
  ])("%j → %s", (error, expected) => {
    expect(isPermissionDeniedError(error)).toBe(expected);
  });
});

describe("the phone's microphone permission", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    // query answer, stored flag, media outcome, state after mount
    ["denied", false, "ok", "denied"],
    ["granted", false, "ok", "granted"],
    ["prompt", false, "ok", "granted"],
    ["prompt", false, "refused", "denied"],
    ["prompt", false, "busy", "prompt"],
    // A returning visitor is probed silently: never "denied".
    ["prompt", true, "refused", "prompt"],
    ["prompt", true, "ok", "granted"],
    [null, false, "refused", "denied"],
  ] as const)("query %s, flag %s, media %s → %s", async (answer, flag, outcome, expected) => {
    if (flag) localStorage.setItem("orvane_mic_granted", "1");
    installPermissionQuery(answer);
    const media = installMedia([]);
    if (outcome === "refused") media.getUserMedia.mockRejectedValue(denied());
    if (outcome === "busy")
      media.getUserMedia.mockRejectedValue(new DOMException("x", "NotReadableError"));
    const { result } = renderHook(() => useMicrophonePermission(true));
    await waitFor(() => expect(result.current.state).toBe(expected));
    expect(localStorage.getItem("orvane_mic_granted")).toBe(
      expected === "granted"
        ? "1"
        : expected === "denied" && outcome === "refused"
          ? null
          : flag
            ? "1"
            : null,
    );
  });

  it("checks once for two quick focus events, and not at all when disabled", async () => {
    installPermissionQuery("granted");
    installMedia([]);
    const { result } = renderHook(() => useMicrophonePermission(true));
    await waitFor(() => expect(result.current.state).toBe("granted"));
    const query = navigator.permissions.query as ReturnType<typeof vi.fn>;
    query.mockClear();
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
      window.dispatchEvent(new Event("focus"));
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
    expect(query.mock.calls).toEqual([[{ name: "microphone" }]]);

    const off = renderHook(() => useMicrophonePermission(false));
    query.mockClear();
    await act(async () => {
      window.dispatchEvent(new Event("focus"));
      await new Promise((resolve) => setTimeout(resolve, 5));
    });
    expect(off.result.current.state).toBe("unknown");
  });

  it("is unsupported without the media API", async () => {
    const { result } = renderHook(() => useMicrophonePermission(true));
    await waitFor(() => expect(result.current.state).toBe("unsupported"));
  });
});

describe("MicPermissionBanner", () => {
  it.each([
    [
      "unsupported",
      "Micro indisponible dans ce navigateur. Ouvrez cette page dans Safari ou Chrome, en HTTPS.",
      null,
    ],
    [
      "denied",
      "Accès au micro refusé. Autorisez le microphone dans les réglages du navigateur.",
      "Réessayer",
    ],
    ["prompt", "Autorisez le microphone pour dicter.", "Autoriser le micro"],
  ] as const)("%s: says so, and its button asks again", (state, text, button) => {
    const onRequest = vi.fn();
    render(<MicPermissionBanner state={state} onRequest={onRequest} />);
    expect(screen.getByTestId("mic-permission-banner")).toHaveTextContent(text);
    const buttons = screen.queryAllByRole("button");
    expect(buttons.map((b) => b.textContent)).toEqual(button ? [button] : []);
    if (button) fireEvent.click(buttons[0]!);
    expect(onRequest).toHaveBeenCalledTimes(button ? 1 : 0);
  });

  it.each(["unknown", "requesting", "granted"] as const)("%s shows nothing", (state) => {
    const { container } = render(<MicPermissionBanner state={state} onRequest={() => {}} />);
    expect(container).toBeEmptyDOMElement();
  });
});

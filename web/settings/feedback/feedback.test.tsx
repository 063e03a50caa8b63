import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthStore } from "../../account";
import { secondsFromNow, tokenWith } from "../../account/testing";
import { ToastStore } from "../../shared/ui";
import { FeedbackButton } from "./feedback-button";
import { FeedbackDialog } from "./feedback-dialog";
import { FeedbackDialogStore } from "./feedback-dialog-store";
import { FeedbackPane } from "./feedback-pane";
import { buildFeedbackReport, sendFeedback } from "./send-feedback";

interface Sent {
  url: string;
  headers: Record<string, string>;
  body: string;
}

const accessToken = (uid: string) =>
  tokenWith({ uid, sub: "jean@cabinet.fr", scope: "orvane", exp: secondsFromNow(3600) });

/**
 * The service: each report answers the next status of `reports` (the last one repeats); the
 * refresh answers `refresh` (a new pair on 200).
 */
function fakeService(reports: number[], refresh = 200) {
  const sent: Sent[] = [];
  let next = 0;
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    if (url.endsWith("/auth/refresh-token")) {
      const pair = { access_token: accessToken("u2"), refresh_token: "refresh-2" };
      return new Response(JSON.stringify(pair), { status: refresh });
    }
    sent.push({ url, headers: init.headers as Record<string, string>, body: String(init.body) });
    const status = reports[Math.min(next++, reports.length - 1)] ?? 200;
    return new Response(status === 200 ? "{}" : "", { status });
  });
  return sent;
}

function signIn(user: { professionalId?: string; email?: string; workspaceId?: string } = {}) {
  AuthStore.setState({
    accessToken: accessToken("u1"),
    refreshToken: "refresh-1",
    isAuthenticated: true,
    user: { id: "u1", ...user },
  });
}

const MESSAGE_200 = "Le micro coupe ".repeat(14).slice(0, 200);

describe("feedback reports", () => {
  beforeEach(() => {
    localStorage.clear();
    AuthStore.setState({ ...AuthStore.getInitialState(), anonId: null }, true);
    ToastStore.setState({ toasts: [] });
    FeedbackDialogStore.setState(FeedbackDialogStore.getInitialState(), true);
  });

  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it("builds the report in its key order, leaving out what is empty or not an address", () => {
    const now = new Date("2026-12-16T21:05:09.042Z");
    const cases = [
      {
        input: {
          type: "bug" as const,
          title: MESSAGE_200,
          context: `  ${MESSAGE_200}  `,
          professionalId: " 10003 ",
          workspaceId: "ws-1",
          email: " jean@cabinet.fr ",
        },
        report: {
          report_type: "bug",
          context: MESSAGE_200,
          occurred_at: "2026-12-16T21:05:09.042Z",
          environment: "PROD",
          application: "orvane",
          interface: "web",
          title: MESSAGE_200.slice(0, 80),
          professional_id: "10003",
          workspace_id: "ws-1",
          email: "jean@cabinet.fr",
        },
      },
      ...["jean@cabinet", "jean@.fr", "jean@cabinet.", "@cabinet.fr", "je an@cabinet.fr"].map(
        (email) => ({
          input: {
            type: "question" as const,
            title: "",
            context: "Aide",
            professionalId: " ",
            email,
          },
          report: {
            report_type: "question",
            context: "Aide",
            occurred_at: "2026-12-16T21:05:09.042Z",
            environment: "PROD",
            application: "orvane",
            interface: "web",
          },
        }),
      ),
    ];
    for (const { input, report } of cases) {
      const built = buildFeedbackReport(input, now);
      expect(built).toEqual(report);
      expect(Object.keys(built)).toEqual(Object.keys(report));
    }
    expect(
      Array.from(
        buildFeedbackReport({ type: "bug", title: "é😀".repeat(60), context: "x" }).title ?? "",
      ),
    ).toHaveLength(80);
  });

  it.each([
    ["nobody", () => {}, {}],
    [
      "an anonymous session",
      () => AuthStore.setState({ anonId: "anon-7" }),
      { "x-anonymous-session-id": "anon-7" },
    ],
    ["a signed-in user", () => signIn(), { Authorization: `Bearer ${accessToken("u1")}` }],
  ])("sends the identity of %s", async (_, arrange, identity) => {
    arrange();
    const sent = fakeService([200]);
    await sendFeedback({ type: "bug", title: "t", context: "c" });
    expect(sent).toHaveLength(1);
    expect(sent[0]?.url).toBe("http://localhost:8000/api/v1/webhook/reports");
    expect(sent[0]?.headers).toEqual({ "Content-Type": "application/json", ...identity });
  });

  it.each([
    ["renewed, the same body goes again with the new token", [401, 200], 200, 2, null],
    ["answered 401 twice", [401, 401], 200, 2, "Échec de l'envoi du rapport (HTTP 401)"],
    ["the renewal fails", [401], 401, 1, "Échec de l'envoi du rapport (HTTP 401)"],
    ["another failure, not retried", [500], 200, 1, "Échec de l'envoi du rapport (HTTP 500)"],
  ])("on an expired session: %s", async (_, reports, refresh, sends, error) => {
    signIn();
    const sent = fakeService(reports, refresh);
    const sending = sendFeedback({ type: "bug", title: "t", context: "c" });
    if (error) await expect(sending).rejects.toThrow(error);
    else await sending;
    expect(sent).toHaveLength(sends);
    if (sends === 2) {
      expect(sent[1]?.body).toBe(sent[0]?.body);
      expect(sent[1]?.headers.Authorization).toBe(`Bearer ${accessToken("u2")}`);
    }
  });

  it("sends from the dialog, then thanks and closes", async () => {
    signIn({ professionalId: "10003", email: "jean@cabinet.fr" });
    const sent = fakeService([200]);
    render(
      <>
        <FeedbackButton />
        <FeedbackDialog />
      </>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Donner mon avis" }));
    fireEvent.click(await screen.findByText("Proposer une amélioration"));
    const send = screen.getByRole("button", { name: "Envoyer au fondateur" }) as HTMLButtonElement;
    expect(send.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText("Décrivez votre idée"), {
      target: { value: ` ${MESSAGE_200} ` },
    });
    fireEvent.click(send);
    await waitFor(() => expect(FeedbackDialogStore.getState().isOpen).toBe(false));
    const report = JSON.parse(sent[0]?.body ?? "{}") as Record<string, unknown>;
    expect(report).toMatchObject({
      report_type: "suggestion",
      context: MESSAGE_200,
      title: MESSAGE_200.slice(0, 80),
      professional_id: "10003",
      email: "jean@cabinet.fr",
    });
    expect(ToastStore.getState().toasts[0]).toMatchObject({ title: "Merci pour votre retour" });
  });

  it.each([
    ["signed out", () => {}, "Connectez-vous pour transmettre votre message au fondateur."],
    [
      "signed in, renewal unavailable",
      () => signIn(),
      "Le message n'a pas pu être envoyé. Réessayez dans un instant.",
    ],
  ])("tells a 401 apart when %s, and keeps the message", async (_, arrange, description) => {
    arrange();
    fakeService([401], 503);
    FeedbackDialogStore.getState().open();
    FeedbackDialogStore.getState().selectType("bug");
    render(<FeedbackDialog />);
    const field = await screen.findByLabelText(
      "Que faisiez-vous lorsque le problème est survenu ?",
    );
    fireEvent.change(field, { target: { value: "Le micro coupe" } });
    fireEvent.click(screen.getByRole("button", { name: "Envoyer au fondateur" }));
    await waitFor(() =>
      expect(ToastStore.getState().toasts[0]).toMatchObject({
        variant: "destructive",
        title: "Envoi impossible",
        description,
      }),
    );
    expect(FeedbackDialogStore.getState().isOpen).toBe(true);
    expect((field as HTMLTextAreaElement).value).toBe("Le micro coupe");
  });

  it("shows the pane's failure, then its thanks with the user's address", async () => {
    signIn({ email: "jean@cabinet.fr" });
    fakeService([500, 200]);
    render(<FeedbackPane surface="desktop" />);
    fireEvent.change(screen.getByLabelText("Message"), { target: { value: "Une idée" } });
    fireEvent.click(screen.getByRole("button", { name: "Envoyer" }));
    expect(
      await screen.findByText(
        "Réseau indisponible. Vérifiez la connexion du poste, puis réessayez. Votre message n’a pas été perdu.",
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Réessayer" }));
    expect(
      await screen.findByText(
        "Merci. L’équipe Vantrel a bien reçu votre message. Nous vous recontacterons sur jean@cabinet.fr si besoin.",
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Fermer" }));
    expect((screen.getByLabelText("Message") as HTMLTextAreaElement).value).toBe("");
  });
});

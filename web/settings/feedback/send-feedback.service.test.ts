import { beforeEach, describe, expect, it } from "vitest";
import { ensureAnonymousSession } from "../../account";
import { freshAccount, signedIn, testService } from "../../account/testing";
import { sendFeedback } from "./send-feedback";

beforeEach(freshAccount);

const input = { type: "bug" as const, title: "", context: "La dictée s’arrête après « Bonjour »." };

// The report is one of the plain requests (not through apiFetch): the service must take it from
// the application's page as it is sent.
describe("feedback reports against the service", () => {
  it("are kept with their sender, signed in or anonymous", async () => {
    const user = await signedIn();
    await sendFeedback(input);
    expect((await testService.feedbackReports()).at(-1)).toMatchObject({
      report: { report_type: "bug", context: input.context, application: "orvane" },
      sender: { kind: "user", user_id: user.user_id },
    });

    await freshAccount();
    const anonId = await ensureAnonymousSession();
    await sendFeedback({ ...input, type: "question" });
    expect((await testService.feedbackReports()).at(-1)).toMatchObject({
      report: { report_type: "question" },
      sender: { kind: "anonymous", anon_id: anonId },
    });
  });
});

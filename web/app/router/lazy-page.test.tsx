import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { lazyPage } from "./lazy-page";

describe("lazyPage", () => {
  it("fetches the page's code when the route is first shown, once, and shows nothing before", async () => {
    let arrive: (page: () => string) => void = () => {};
    const load = vi.fn(() => new Promise<() => string>((resolve) => (arrive = resolve)));
    const Page = lazyPage(load);
    expect(load).not.toHaveBeenCalled();

    const { container, rerender } = render(<Page />);
    expect(load).toHaveBeenCalledTimes(1);
    expect(container).toBeEmptyDOMElement();

    await act(async () => arrive(() => "Éditeur"));
    expect(screen.getByText("Éditeur")).toBeInTheDocument();
    rerender(<Page />);
    expect(load).toHaveBeenCalledTimes(1);
  });
});

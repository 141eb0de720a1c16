// The page's few shared pieces: its state for the tests, the messages, a download, a busy button.
export const $ = (selector) => document.querySelector(selector);

// idle, working, then done: the hook the end-to-end tests wait on.
// Cancel is offered while a reading is under way.
export function setState(state) {
  document.documentElement.dataset.state = state;
  const cancel = $("#cancel");
  if (cancel) cancel.hidden = state !== "working";
}

export function message(text, kind = "error") {
  const item = document.createElement("li");
  item.className = kind;
  item.textContent = text;
  $("#messages").append(item);
}

export function showProgress(done, total, text) {
  const bar = $("#progress");
  bar.max = Math.max(total, 1);
  bar.value = done;
  $("#status").textContent = text;
}

// Hands a Blob to the user as a download of that name.
export function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Runs `work` with the button busy, a message where it fails; whether it succeeded. The button
// is marked busy (aria-busy, clicks ignored), not disabled: a disabled button loses the
// keyboard's focus to the page.
export async function busy(element, label, work) {
  if (element.getAttribute("aria-busy") === "true") return false;
  const old = element.textContent;
  element.setAttribute("aria-busy", "true");
  element.textContent = label;
  try {
    await work();
    return true;
  } catch (error) {
    message(`${error.message || error}`);
    return false;
  } finally {
    element.removeAttribute("aria-busy");
    element.textContent = old;
  }
}

// Calls into the page of the current WebDriver window.
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { before, after } from 'node:test'
import { Desktop, note, waitFor } from './fixture.js'
import { userInput } from './input.js'

const SHOTS = '/tmp/shots'

// Invokes a program command or shell operation through the shell's transport and
// resolves with {ok, value} or {ok: false, error}. The reply crosses WebDriver as JSON
// text: an object with an "error" member would be taken for a protocol error.
export async function invoke(browser, cmd, args = {}) {
  const text = await browser.executeAsync(
    (cmd, args, done) => {
      window.__VELTO__.invoke(cmd, args).then(
        (value) => done(JSON.stringify({ ok: true, value: value === undefined ? null : value })),
        (error) => done(JSON.stringify({ ok: false, error })),
      )
    },
    cmd,
    args,
  )
  return JSON.parse(text)
}

// Marks the guided tour as done and reloads, so it does not cover the page.
export async function skipOnboarding(browser) {
  await invoke(browser, 'set_setting', { key: 'onboarding.completed', value: 'true' })
  await reloadPage(browser)
}

// Reloads the page and waits for the new document to be up. WebDriver's refresh can answer
// while the old document is still shown; a script sent into it then ends with it ("Callback
// was not called before the unload event"), so the old one is marked and waited out.
export async function reloadPage(browser) {
  await browser.execute(() => {
    window.__veltoReloading = true
  })
  await browser.refresh()
  await waitFor(
    () =>
      browser
        .execute(() => !window.__veltoReloading && document.readyState === 'complete' && !!window.__VELTO__)
        .catch(() => false),
    { what: 'the reloaded page', timeout: 20000 },
  )
}

// Starts Velto on the desktop, waits for its database and puts the guided tour away.
export async function startReadyVelto(desktop) {
  const browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  await skipOnboarding(browser)
  return browser
}

// The hooks of a test file that works on one desktop of its own with Velto started and
// ready on it: `s.desktop` and `s.browser` are set once the before hook has run.
export function onReadyVelto(s) {
  before(async () => {
    note('before-all hook')
    s.desktop = await new Desktop().start()
    s.browser = await startReadyVelto(s.desktop)
  })
  after(async () => {
    note('after-all hook')
    await s.desktop?.stop()
  })
  return s
}

// Saves a picture of the whole screen as /tmp/shots/<name>.png.
export async function screenshot(browser, name) {
  mkdirSync(SHOTS, { recursive: true })
  const r = await invoke(browser, 'capture_screen_area', { parameters: { capture_type: 'full' } })
  assert.ok(r.ok, `capture_screen_area failed: ${JSON.stringify(r.error)}`)
  const url = r.value.data_url
  writeFileSync(join(SHOTS, `${name}.png`), Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'))
  note(`screenshot ${name}.png`)
}

// Records every event the page is handed, beside the page's own handlers, whether the page
// has connected to the shell yet or not: window.__veltoEvents collects [name, payload]
// pairs. The shell's one sink stays the page's; the recorder is the page's event tap.
export function recordEvents(browser) {
  return browser.execute(() => {
    window.__veltoEvents = []
    window.__veltoEventTap = (name, payload) => window.__veltoEvents.push([name, payload])
  })
}

// The events recorded so far. They cross WebDriver as JSON text, since its own objects do
// not keep the order of members the payloads were sent with.
export async function recordedEvents(browser) {
  return JSON.parse(await browser.execute(() => JSON.stringify(window.__veltoEvents || [])))
}

// Starts a promise in the page under a name, without waiting for it: `expression` is the
// page-side JavaScript that makes the promise (say, an invoke). settledInPage then waits,
// with a deadline, until it has settled: a call that never settles fails the wait instead
// of hanging the WebDriver script.
export function startInPage(browser, name, expression) {
  return browser.execute(
    (name, source) => {
      const store = (window.__veltoSettled = window.__veltoSettled || {})
      delete store[name]
      let promise
      try {
        promise = Promise.resolve(new Function(`return (${source})`)())
      } catch (error) {
        promise = Promise.reject(error)
      }
      promise.then(
        (value) => (store[name] = JSON.stringify({ ok: true, value: value === undefined ? null : value })),
        (error) => (store[name] = JSON.stringify({ ok: false, error: error instanceof Error ? String(error) : error })),
      )
    },
    name,
    expression,
  )
}

export async function settledInPage(browser, name, { timeout = 15000 } = {}) {
  const text = await waitFor(() => browser.execute((name) => (window.__veltoSettled || {})[name] || null, name), {
    what: `${name} to settle`,
    timeout,
  })
  return JSON.parse(text)
}

// Look-ups in the page of `current()` (a test's browser, made in its before hook) and the
// user's hands on it: clicks are real X input at the element's place on the screen of
// `currentDesktop()`, never WebDriver's pointer, which can wait forever on a loaded machine.
export function pageTools(current, currentDesktop) {
  const count = (selector) => current().execute((s) => document.querySelectorAll(s).length, selector)
  const texts = (selector) =>
    current().execute(
      (s) => [...document.querySelectorAll(s)].map((el) => el.textContent.replace(/\s+/g, ' ').trim()),
      selector,
    )
  let hands
  let handsOf
  // One set of hands per browser and desktop: a restart makes new ones.
  const user = () => {
    const key = `${current()?.sessionId} ${currentDesktop()?.root}`
    if (handsOf !== key) {
      hands = userInput(currentDesktop(), current)
      handsOf = key
    }
    return hands
  }
  const click = async (selector, { shift = false, index = 0 } = {}) => {
    if (await current().execute((s, i) => !document.querySelectorAll(s)[i], selector, index)) return false
    await user().click({ selector, index }, { shift })
    return true
  }
  const clickOk = async (selector, options) =>
    assert.ok(await click(selector, options), `nothing to click at ${selector}`)
  // Presses a shortcut of the page, with no field holding the keyboard, again until
  // `reached()` (a page still starting misses it).
  const pressUntil = (combo, reached, what) =>
    waitFor(
      async () => {
        if (await reached()) return true
        await current().execute(() => document.activeElement instanceof HTMLElement && document.activeElement.blur())
        await user().key(combo)
        return reached()
      },
      { what, interval: 500, timeout: 20000 },
    )
  const onMacros = () => current().execute(() => location.pathname === '/macros' || location.hash.includes('/macros'))
  const goToMacros = () => pressUntil('ctrl+2', onMacros, 'the macros page')
  return { count, texts, click, clickOk, user, pressUntil, goToMacros }
}

// The page's frame in the real executable: navigation by the sidebar and by the in-app
// shortcuts, settings that survive a restart, and the title bar's window buttons.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { clientWindowByTitle, netWmState } from '../lib/x11.js'
import { invoke, skipOnboarding } from '../lib/page.js'

let desktop
let browser

const pathname = () => browser.execute(() => location.pathname)

async function waitForPath(path) {
  await waitFor(async () => (await pathname()) === path, { what: `the route ${path}` })
}

async function waitForFrame() {
  await waitFor(() => browser.execute(() => !!document.querySelector('.title-bar') && !!document.querySelector('nav, .sidebar')), {
    what: 'the main frame',
    timeout: 20000,
  })
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  await waitForFrame()
  await skipOnboarding(browser)
  await waitForFrame()
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('every route of the sidebar opens its view', async () => {
  for (const path of ['/macros', '/scheduler', '/marketplace', '/help', '/', '/settings']) {
    const link = await browser.$(`[data-tour="nav-${path}"] button`)
    await link.click()
    await waitForPath(path)
  }
  // Settings opens as a dialog over the frame; Escape closes it.
  await browser.keys(['Escape'])
  await waitFor(() => browser.execute(() => !document.querySelector('.settings-view__dialog')), { what: 'Settings to close' })
})

test('Ctrl+1 to Ctrl+6 and Ctrl+, navigate', async () => {
  const keys = [
    ['2', '/macros'],
    ['3', '/scheduler'],
    ['4', '/marketplace'],
    ['5', '/history'],
    ['6', '/help'],
    [',', '/settings'],
    ['1', '/'],
  ]
  for (const [key, path] of keys) {
    await browser.execute(() => document.activeElement instanceof HTMLElement && document.activeElement.blur())
    await browser.keys(['Control', key])
    await waitForPath(path)
  }
})

test('minimise and maximise change the X window state', async () => {
  const id = await waitFor(() => clientWindowByTitle(desktop, 'Velto'), { what: 'the main X window' })
  // These buttons change the window under the pointer: WebDriver's own click can then wait
  // forever for its pointer events on a loaded machine, so the page clicks them itself.
  const press = (control) =>
    browser.execute((c) => document.querySelector(`[data-window-control="${c}"]`).click(), control)
  await press('maximize')
  await waitFor(async () => (await netWmState(desktop, id)).includes('_NET_WM_STATE_MAXIMIZED_VERT'), { what: 'maximised' })
  await press('maximize')
  await waitFor(async () => !(await netWmState(desktop, id)).includes('_NET_WM_STATE_MAXIMIZED_VERT'), { what: 'restored' })
  await press('minimize')
  await waitFor(async () => (await netWmState(desktop, id)).includes('_NET_WM_STATE_HIDDEN'), { what: 'minimised' })
  await desktop.run('xdotool', ['windowactivate', '--sync', id])
  await waitFor(async () => !(await netWmState(desktop, id)).includes('_NET_WM_STATE_HIDDEN'), { what: 'shown again' })
})

test('the close button opens the close dialog', async () => {
  await (await browser.$('[data-window-control="close"]')).click()
  const dialog = await browser.$('[data-close-dialog]')
  await dialog.waitForDisplayed({ timeout: 10000 })
  await (await browser.$('[data-close-dialog] [data-choice="cancel"]')).click()
  await dialog.waitForDisplayed({ reverse: true, timeout: 10000 })
})

test('theme and language chosen in Settings are found again after a restart', async () => {
  await (await browser.$('[data-tour="nav-/settings"] button')).click()
  await waitForPath('/settings')
  await (await browser.$('[data-section="interface"]')).click()
  const clickChoice = async (text) => {
    const button = await browser.$(`//button[contains(@class,"sv-choice") and normalize-space()="${text}"]`)
    await button.click()
  }
  await clickChoice('Ardoise')
  await waitFor(() => browser.execute(() => document.documentElement.dataset.theme === 'slate'), { what: 'the slate theme' })
  await clickChoice('Anglais')
  await waitFor(() => browser.execute(() => document.documentElement.lang === 'en'), { what: 'English' })
  // Settings are written through the back end: wait until both are stored before restarting.
  await waitFor(async () => {
    const r = await invoke(browser, 'get_all_settings')
    return r.ok && r.value.theme === 'slate' && r.value.locale === 'en'
  }, { what: 'the stored settings' })

  await desktop.restartVelto()
  browser = desktop.browser
  await waitForFrame()
  assert.equal(await browser.execute(() => document.documentElement.dataset.theme), 'slate')
  await waitFor(() => browser.execute(() => document.documentElement.lang === 'en'), { what: 'English after the restart' })
})

// The page's frame in the real executable: navigation by the sidebar and by the in-app
// shortcuts, settings that survive a restart, and the title bar's window buttons.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { clientWindowByTitle, netWmState } from '../lib/x11.js'
import { invoke, pageTools, skipOnboarding } from '../lib/page.js'

let desktop
let browser
const { user } = pageTools(
  () => browser,
  () => desktop,
)

const pathname = () => browser.execute(() => location.pathname)

async function waitForPath(path) {
  await waitFor(async () => (await pathname()) === path, { what: `the route ${path}` })
}

async function waitForFrame() {
  await waitFor(
    () => browser.execute(() => !!document.querySelector('.title-bar') && !!document.querySelector('nav, .sidebar')),
    {
      what: 'the main frame',
      timeout: 20000,
    },
  )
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
    await user().click(`[data-tour="nav-${path}"] button`)
    await waitForPath(path)
  }
  // Settings opens as a dialog over the frame; Escape closes it.
  await user().key('Escape')
  await waitFor(() => browser.execute(() => !document.querySelector('.settings-view__dialog')), {
    what: 'Settings to close',
  })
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
    await user().key(`ctrl+${key === ',' ? 'comma' : key}`)
    await waitForPath(path)
  }
})

test('minimise and maximise change the X window state', async () => {
  const id = await waitFor(() => clientWindowByTitle(desktop, 'Velto'), { what: 'the main X window' })
  const press = (control) => user().click(`[data-window-control="${control}"]`)
  await press('maximize')
  await waitFor(async () => (await netWmState(desktop, id)).includes('_NET_WM_STATE_MAXIMIZED_VERT'), {
    what: 'maximised',
  })
  await press('maximize')
  await waitFor(async () => !(await netWmState(desktop, id)).includes('_NET_WM_STATE_MAXIMIZED_VERT'), {
    what: 'restored',
  })
  await press('minimize')
  await waitFor(async () => (await netWmState(desktop, id)).includes('_NET_WM_STATE_HIDDEN'), { what: 'minimised' })
  // Brought back as a taskbar would.
  await desktop.run('xdotool', ['windowactivate', '--sync', id])
  await waitFor(async () => !(await netWmState(desktop, id)).includes('_NET_WM_STATE_HIDDEN'), { what: 'shown again' })
})

test('the close button opens the close dialog', async () => {
  const shown = () => browser.execute(() => !!document.querySelector('[data-close-dialog]'))
  await user().click('[data-window-control="close"]')
  await waitFor(shown, { what: 'the close dialog', timeout: 10000 })
  await user().click('[data-close-dialog] [data-choice="cancel"]')
  await waitFor(async () => !(await shown()), { what: 'the close dialog to close', timeout: 10000 })
})

test('theme and language chosen in Settings are found again after a restart', async () => {
  await user().click('[data-tour="nav-/settings"] button')
  await waitForPath('/settings')
  await user().click('[data-section="interface"]')
  const clickChoice = (text) => user().click({ selector: 'button.sv-choice', text })
  await clickChoice('Ardoise')
  await waitFor(() => browser.execute(() => document.documentElement.dataset.theme === 'slate'), {
    what: 'the slate theme',
  })
  await clickChoice('Anglais')
  await waitFor(() => browser.execute(() => document.documentElement.lang === 'en'), { what: 'English' })
  // Settings are written through the back end: wait until both are stored before restarting.
  await waitFor(
    async () => {
      const r = await invoke(browser, 'get_all_settings')
      return r.ok && r.value.theme === 'slate' && r.value.locale === 'en'
    },
    { what: 'the stored settings' },
  )

  await desktop.restartVelto()
  browser = desktop.browser
  await waitForFrame()
  assert.equal(await browser.execute(() => document.documentElement.dataset.theme), 'slate')
  await waitFor(() => browser.execute(() => document.documentElement.lang === 'en'), {
    what: 'English after the restart',
  })
})

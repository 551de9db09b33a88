import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { notifications, resetToasts } from '@/services/toasts'
import { setLocale } from '@/i18n'
import { windowModeFromQuery } from './windowMode'
import { loadStartupSettings } from './settings'
import {
  installContextMenuSuppression,
  installGlobalErrorFilter,
  installRangeFill,
  rangeProgress,
} from './pageBehaviours'

let shell: FakeShell

beforeEach(() => {
  setLocale('fr')
  localStorage.clear()
  delete window.__VELTO_SETTINGS__
  document.documentElement.setAttribute('data-theme', 'light')
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  shell?.uninstall()
  vi.restoreAllMocks()
})

describe('window modes', () => {
  it.each([
    ['', 'main'],
    ['?countdown=1', 'countdown'],
    ['?recordingPanel=1', 'recordingPanel'],
    ['?overlay=1', 'overlay'],
    ['?overlay=1&countdown=1', 'countdown'],
    ['?overlay=true', 'main'],
    ['?overlay=', 'main'],
    ['?recordingPanel=1&overlay=1', 'recordingPanel'],
  ])('%j mounts %s', (search, mode) => {
    expect(windowModeFromQuery(search)).toBe(mode)
  })
})

describe('start-up settings', () => {
  function shellWith(commands: Record<string, (args: Record<string, unknown>) => unknown>) {
    shell = installFakeShell({ commands })
    return shell
  }

  it('imports both legacy entries, then prepares the database and publishes the map with its theme', async () => {
    localStorage.setItem('velto-settings', '{"theme":"slate"}')
    localStorage.setItem('velto-progressive-settings', '{"enabled":true}')
    shellWith({
      migrate_settings_from_localstorage: () => 'Migrated 1 settings from localStorage',
      init_database: () => null,
      get_all_settings: () => ({ theme: 'slate', locale: 'en' }),
    })
    const { settings, error } = await loadStartupSettings()
    expect(error).toBeUndefined()
    expect(shell.calls.map((call) => call.cmd)).toEqual([
      'migrate_settings_from_localstorage',
      'migrate_settings_from_localstorage',
      'init_database',
      'get_all_settings',
      'plugin:app|set_theme',
    ])
    // The shell's own widgets follow the slate theme as a dark one.
    expect(shell.callsOf('plugin:app|set_theme')).toEqual([{ theme: 'dark' }])
    expect(shell.callsOf('migrate_settings_from_localstorage')).toEqual([
      { legacySettings: '{"theme":"slate"}' },
      { legacySettings: '{"enabled":true}' },
    ])
    expect(localStorage.getItem('velto-settings')).toBeNull()
    expect(localStorage.getItem('velto-progressive-settings')).toBeNull()
    expect(settings).toEqual({ theme: 'slate', locale: 'en' })
    expect(window.__VELTO_SETTINGS__).toEqual({ theme: 'slate', locale: 'en' })
    expect(document.documentElement.getAttribute('data-theme')).toBe('slate')
  })

  it('sends no import without legacy entries and gives dark when no theme is stored', async () => {
    localStorage.setItem('velto-settings', '')
    shellWith({ init_database: () => null, get_all_settings: () => ({}) })
    await loadStartupSettings()
    expect(shell.callsOf('migrate_settings_from_localstorage')).toEqual([])
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark')
  })

  it('keeps a legacy entry whose import failed and goes on with defaults', async () => {
    localStorage.setItem('velto-settings', '{broken')
    shellWith({
      migrate_settings_from_localstorage: () => {
        throw { category: 'unknown', message: 'Failed to parse legacy settings: x' }
      },
      init_database: () => null,
      get_all_settings: () => ({ theme: 'light' }),
    })
    const { settings, error } = await loadStartupSettings()
    expect(error).toMatchObject({ category: 'unknown' })
    expect(settings).toBeUndefined()
    expect(shell.callsOf('init_database')).toEqual([])
    expect(localStorage.getItem('velto-settings')).toBe('{broken')
    expect(window.__VELTO_SETTINGS__).toBeUndefined()
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark')
  })

  it('leaves the map unpublished when the settings read fails', async () => {
    shellWith({
      init_database: () => null,
      get_all_settings: () => {
        throw 'get_all_settings is not available yet'
      },
    })
    const { error } = await loadStartupSettings()
    expect(error).toBe('get_all_settings is not available yet')
    expect(window.__VELTO_SETTINGS__).toBeUndefined()
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark')
  })
})

describe('range fill', () => {
  it.each([
    ['10', '10', '10', '0%'],
    ['0', '200', '50', '25%'],
    ['', '', '30', '30%'],
    ['0', '100', '150', '100%'],
    ['20', '10', '15', '0%'],
    ['abc', '100', '50', '0%'],
  ])('min %j max %j value %j → %s', (min, max, value, progress) => {
    expect(rangeProgress(min, max, value)).toBe(progress)
  })

  it('fills inputs present, added later and changed by the user', async () => {
    const root = document.createElement('div')
    document.body.appendChild(root)
    root.innerHTML = '<input type="range" min="0" max="200" value="50">'
    const observer = installRangeFill(root)
    const first = root.querySelector('input')!
    expect(first.style.getPropertyValue('--range-progress')).toBe('25%')

    const wrapper = document.createElement('section')
    wrapper.innerHTML = '<input type="range" value="75">'
    root.appendChild(wrapper)
    await Promise.resolve()
    expect(wrapper.querySelector('input')!.style.getPropertyValue('--range-progress')).toBe('75%')

    first.value = '100'
    first.dispatchEvent(new Event('input', { bubbles: true }))
    expect(first.style.getPropertyValue('--range-progress')).toBe('50%')
    observer.disconnect()
    root.remove()
  })
})

describe('context menu', () => {
  it('is suppressed unless the clicked element itself opts in', () => {
    const doc = document.implementation.createHTMLDocument()
    installContextMenuSuppression(doc)
    doc.body.innerHTML =
      '<div data-context-menu-enabled><span id="child"></span></div><p id="own" data-context-menu-enabled></p>'
    const fire = (el: Element) => {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
      el.dispatchEvent(event)
      return event.defaultPrevented
    }
    expect(fire(doc.getElementById('child')!)).toBe(true)
    expect(fire(doc.getElementById('own')!)).toBe(false)
    expect(fire(doc.body)).toBe(true)
  })
})

describe('global error filter', () => {
  // A private target with the window's event names, so the test page's own
  // handlers are not involved.
  const target = new EventTarget() as unknown as Window
  installGlobalErrorFilter(target)

  function rejection(reason: unknown) {
    const event = new Event('unhandledrejection') as Event & { reason: unknown }
    event.reason = reason
    target.dispatchEvent(event)
  }

  beforeEach(() => {
    resetToasts()
    shell = installFakeShell({ commands: { log_frontend_error: () => null } })
  })

  it.each([
    ['an error text', 'ResizeObserver loop completed with undelivered notifications.'],
    ['an error object', new Error('ResizeObserver loop limit exceeded')],
  ])('ignores resize-observer noise given as %s', (_name, reason) => {
    rejection(reason)
    expect(notifications).toHaveLength(0)
  })

  it('shows one error toast for a rejected command', () => {
    rejection({ category: 'timeout', message: 'Operation timed out' })
    expect(notifications).toHaveLength(1)
    expect(notifications[0]).toMatchObject({ type: 'error', message: "L'opération a pris trop de temps." })
    expect(console.error).toHaveBeenCalledWith('[Velto] Unhandled promise rejection:', expect.anything())
  })

  it('reports uncaught errors by object, message or a fallback text', async () => {
    const fire = (init: ErrorEventInit) => target.dispatchEvent(new ErrorEvent('error', init))
    fire({ message: 'ResizeObserver loop completed' })
    expect(notifications).toHaveLength(0)
    fire({ message: 'x', error: new Error('Le fichier est verrouillé') })
    fire({ message: 'Script failed' })
    fire({ message: '' })
    expect(notifications.map((n) => n.message)).toEqual(['Le fichier est verrouillé', 'Script failed', 'Unknown error'])
    await shell.flush()
    expect(shell.callsOf('log_frontend_error').map((args) => args.context)).toEqual([
      'Uncaught error',
      'Uncaught error',
      'Uncaught error',
    ])
  })
})

import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { getLocale, setLocale } from '@/i18n'
import { bootstrap } from './index'

let shell: FakeShell

afterEach(() => {
  shell?.uninstall()
  document.body.innerHTML = ''
  document.documentElement.className = ''
  delete window.__VELTO_SETTINGS__
  setLocale('fr')
  vi.restoreAllMocks()
})

function page() {
  document.body.innerHTML = '<div id="app"></div>'
}

describe('bootstrap', () => {
  it('mounts a small window root, transparent, in the stored language', async () => {
    page()
    shell = installFakeShell({
      commands: { init_database: () => null, get_all_settings: () => ({ locale: 'en', theme: 'light' }) },
    })
    expect(await bootstrap({ search: '?overlay=1' })).toBe('overlay')
    expect(document.querySelector('#app [data-root="OverlayApp"]')).not.toBeNull()
    expect(document.documentElement.classList.contains('overlay-window')).toBe(true)
    expect(getLocale()).toBe('en')
    expect(document.documentElement.lang).toBe('en')
    expect(document.documentElement.getAttribute('data-theme')).toBe('light')
  })

  it('still mounts, in French and dark, when the database cannot be prepared', async () => {
    page()
    vi.spyOn(console, 'error').mockImplementation(() => {})
    shell = installFakeShell({
      commands: {
        init_database: () => {
          throw 'Failed to open database: disk I/O error'
        },
      },
    })
    expect(await bootstrap({ search: '?countdown=1' })).toBe('countdown')
    expect(document.querySelector('#app [data-root="CountdownApp"]')).not.toBeNull()
    expect(window.__VELTO_SETTINGS__).toBeUndefined()
    expect(getLocale()).toBe('fr')
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark')
    expect(shell.callsOf('get_all_settings')).toEqual([])
  })
})

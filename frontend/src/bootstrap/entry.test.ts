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

  it("fetches the root's code while the settings are read, and mounts it only once they are in place", async () => {
    page()
    let release: (settings: Record<string, string>) => void = () => undefined
    shell = installFakeShell({
      commands: {
        init_database: () => null,
        get_all_settings: () => new Promise((resolve) => (release = resolve)),
      },
    })
    const started = bootstrap({ search: '?countdown=1' })
    // Long enough for the root's module to arrive.
    await import('@/windows/CountdownApp.vue')
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve))
    expect(document.querySelector('#app')?.childElementCount).toBe(0)
    release({ locale: 'en', theme: 'light' })
    expect(await started).toBe('countdown')
    expect(document.querySelector('#app [data-root="CountdownApp"]')).not.toBeNull()
    expect(document.documentElement.lang).toBe('en')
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

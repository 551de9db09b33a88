import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { i18n, setLocale } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import UpdateBanner from './UpdateBanner.vue'
import { resetUpdaterState, useUpdater } from './useUpdater'

let shell: FakeShell
let wrapper: VueWrapper | undefined

beforeEach(() => {
  resetUpdaterState()
  setLocale('en')
  shell = installFakeShell({ commands: { check_for_update: () => ({ version: '0.4.0', notes: 'Faster runs' }) } })
})

afterEach(() => {
  wrapper?.unmount()
  shell.uninstall()
  setLocale('fr')
})

function banner() {
  return document.body.querySelector('.update-banner')
}

describe('the update banner', () => {
  it('shows an offered update and goes away with "Later"', async () => {
    wrapper = mount(UpdateBanner, { global: { plugins: [i18n] } })
    expect(banner()).toBeNull()
    await useUpdater().checkForUpdate({ silent: true })
    await flushPromises()
    expect(banner()?.textContent).toContain('Velto 0.4.0 is available')
    expect(banner()?.textContent).toContain('Faster runs')
    const later = [...banner()!.querySelectorAll('button')].find((b) => b.textContent?.includes('Later'))!
    later.click()
    await flushPromises()
    expect(banner()).toBeNull()
  })

  it('comes back with its buttons and the busy warning when the install is refused', async () => {
    shell.handle('install_update', () => {
      throw { category: 'invalid_parameters', message: 'executions_running' }
    })
    wrapper = mount(UpdateBanner, { global: { plugins: [i18n] } })
    await useUpdater().checkForUpdate()
    await useUpdater().installUpdate()
    await flushPromises()
    const text = banner()?.textContent ?? ''
    expect(text).toContain('A macro is running.')
    expect(text).toContain('Later')
    expect(banner()?.querySelector('.update-banner__bar')).toBeNull()
  })

  it('says why an install failed and offers it again', async () => {
    const reason = 'Update install failed: the package signature does not match the public key'
    shell.handle('install_update', () => {
      throw { category: 'system_error', message: reason }
    })
    wrapper = mount(UpdateBanner, { global: { plugins: [i18n] } })
    await useUpdater().checkForUpdate()
    await useUpdater().installUpdate()
    await flushPromises()
    const text = banner()?.textContent ?? ''
    expect(text).toContain('The installation failed.')
    expect(text).toContain(reason)
    expect(text).not.toContain('A macro is running.')
    expect([...banner()!.querySelectorAll('button')].some((b) => b.textContent?.trim() === 'Update')).toBe(true)
  })
})

import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import LogsPanel from './LogsPanel.vue'
import { installSettingsShell, plugins, type SettingsShell } from './testSupport'

let env: SettingsShell
let wrapper: VueWrapper | undefined

afterEach(() => {
  wrapper?.unmount()
  env.shell.uninstall()
})

function stamp(minute: number) {
  const d = new Date()
  d.setHours(0, minute, 0, 0)
  const pad = (n: number) => String(n).padStart(2, '0')
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:00`
}

async function mountWith(readLogs: () => unknown) {
  env = installSettingsShell({}, { commands: { read_logs: readLogs } })
  wrapper = mount(LogsPanel, { global: { plugins: plugins() } })
  await flushPromises()
  return wrapper
}

describe('the log viewer', () => {
  it('draws 150 entries at a time, newest first, under a "today" heading', async () => {
    const lines = Array.from({ length: 160 }, (_, i) => `[${stamp(i)}] ${i % 2 ? 'MOUSE' : 'SYSTEM'} line ${i}`)
    const view = await mountWith(() => lines.join('\n'))
    const entries = view.findAll('.logs-panel__entry')
    expect(entries).toHaveLength(150)
    expect(entries[0].text()).toContain('line 159')
    expect(view.findAll('.logs-panel__day').map((d) => d.text())).toEqual(["Aujourd'hui"])
    expect(view.find('[data-filter="actions"]').text()).toContain('80')
    await view.find('.logs-panel__show-more').trigger('click')
    expect(view.findAll('.logs-panel__entry')).toHaveLength(160)
    await view.find('[data-filter="system"]').trigger('click')
    expect(view.findAll('.logs-panel__entry')).toHaveLength(80)
    expect(view.find('[data-filter="all"]').text()).toContain('160')
  })

  it('says when there is nothing, and when nothing matches', async () => {
    const view = await mountWith(() => '')
    expect(view.text()).toContain('Aucun journal pour le moment.')
    env.shell.handle('read_logs', () => `[${stamp(1)}] ERROR Failed to execute macro: boom`)
    await view
      .findAll('button')
      .find((b) => b.text().includes('Actualiser'))!
      .trigger('click')
    await flushPromises()
    await view.find('input[type="search"]').setValue('nothing like this')
    expect(view.text()).toContain('Aucune ligne ne correspond à votre recherche.')
  })

  it('puts the friendly text over an error that has one, and only over errors', async () => {
    const lines = [
      `[${stamp(1)}] ERROR Waiting for the window timed out`,
      `[${stamp(2)}] ERROR The list is empty`,
      `[${stamp(3)}] SYSTEM Waiting for the window timed out`,
    ]
    const view = await mountWith(() => lines.join('\n'))
    const entries = view.findAll('.logs-panel__entry')
    const friendly = entries.map((entry) => entry.find('.logs-panel__friendly'))
    expect(friendly.map((line) => (line.exists() ? line.text() : null))).toEqual([
      null,
      null,
      "L'opération a pris trop de temps.",
    ])
    expect(
      entries.map((entry) => entry.find('.logs-panel__message').classes('logs-panel__message--technical')),
    ).toEqual([false, false, true])
  })

  it('shows a read failure above the list', async () => {
    const view = await mountWith(() => Promise.reject('Failed to read log file /tmp/x/velto.log: denied'))
    expect(view.find('.sv-error-line').text()).toBe('Failed to read log file /tmp/x/velto.log: denied')
  })
})

// Storage through the real page transport: the database file, settings, global variables,
// and macros with their actions, export and import.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'

let desktop
let browser

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

function macro(id, name) {
  return {
    id,
    name,
    created_at: 1700000000000,
    updated_at: 1700000000000,
    last_opened: null,
    is_favorite: false,
    is_enabled: true,
    folder_id: null,
    version: 1,
    tags: '[]',
    execution_count: 0,
    icon_name: 'KivoIcon',
    icon_color: 'purple',
    shortcut: null,
    execution_mode: 'debounce',
    actions_count: 0,
    graph_json: null,
  }
}

function action(id, macroId, position) {
  return {
    id,
    macro_id: macroId,
    action_type: 'delay',
    category: null,
    parameters: '{"duration":100}',
    description: null,
    repeat_count: null,
    position,
    position_x: null,
    position_y: null,
    is_enabled: true,
    created_at: 1700000000000,
    updated_at: 1700000000000,
  }
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('settings persist through the storage commands', async () => {
  const all = await call('get_all_settings')
  assert.equal(typeof all, 'object')
  await call('set_setting', { key: 'e2e.sample', value: 'yes' })
  assert.equal(await call('get_setting', { key: 'e2e.sample' }), 'yes')
  assert.equal(await call('get_setting', { key: 'e2e.absent' }), null)
  const bad = await invoke(browser, 'get_setting', {})
  assert.deepEqual(bad, {
    ok: false,
    error: 'invalid args `key` for command `get_setting`: command get_setting missing required key key',
  })
})

test('global variables are created, changed and deleted', async () => {
  const v = await call('create_global_variable', { name: 'counter', value: '1' })
  assert.equal(v.name, 'counter')
  await call('update_global_variable', { id: v.id, name: 'counter', value: '2' })
  const list = await call('get_all_global_variables')
  assert.equal(list.find((x) => x.id === v.id).value, '2')
  await call('delete_global_variable', { id: v.id })
  assert.equal(
    (await call('get_all_global_variables')).some((x) => x.id === v.id),
    false,
  )
})

test('a macro with actions is saved, exported, imported and deleted', async () => {
  const id = '11111111-2222-4333-8444-555555555555'
  const saved = await call('save_macro_with_actions', {
    macroData: macro(id, 'E2E macro'),
    actions: [
      action('a1000000-0000-4000-8000-000000000001', 'someone-else', 0),
      action('a1000000-0000-4000-8000-000000000002', id, 1),
    ],
  })
  assert.equal(saved, id)
  const loaded = await call('get_macro_with_actions', { macroId: id })
  assert.equal(loaded.macro_info.name, 'E2E macro')
  assert.deepEqual(
    loaded.actions.map((a) => a.macro_id),
    [id, id],
  )

  const doc = await call('export_macro_to_json', { macroId: id })
  assert.equal(JSON.parse(doc).metadata.velto_export_version, '1.0')
  const newId = await call('import_macro_from_json', { jsonContent: doc })
  assert.notEqual(newId, id)
  const copy = await call('get_macro_with_actions', { macroId: newId })
  assert.equal(copy.actions.length, 2)

  await call('delete_macro', { macroId: id })
  const ids = (await call('get_all_macros')).map((m) => m.id)
  assert.ok(!ids.includes(id) && ids.includes(newId))
  const gone = await invoke(browser, 'get_macro_with_actions', { macroId: id })
  assert.equal(gone.ok, false)
  assert.equal(gone.error.category, 'element_not_found')
})

test('a malformed macro record is refused before anything is stored', async () => {
  const before = (await call('get_all_macros')).length
  const r = await invoke(browser, 'create_macro', { macroData: { name: 'no id' } })
  assert.equal(r.ok, false)
  assert.match(r.error, /^invalid args `macroData` for command `create_macro`: missing field `/)
  assert.equal((await call('get_all_macros')).length, before)
})

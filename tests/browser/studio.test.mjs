// The studio's home page in Chromium against the real `scenario studio` of
// a folder: it lists the folder's scenarios, opens one in its preview,
// checks one, makes a new one through its form and drafts one from a rail
// map of the folder through the other (the stops read from the map), whose
// page then never writes a station whose stop would take a signal's cell.
// Env: STUDIO_PROGRAMMA (scenario), STUDIO_WINE when it runs under Wine.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { avviaBrowser } from './browser.mjs';
import { esito, pronta, spostaStazione } from './trascina.mjs';

const programma = process.env.STUDIO_PROGRAMMA;
const wine = process.env.STUDIO_WINE || '';
const comando = (args) => (wine ? [wine, [programma, ...args]] : [programma, args]);
const ATTESA = { timeout: 60000 };

let cartella, studio, browser, page;
before(async () => {
  cartella = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-'));
  const [p, a] = comando(['sources', cartella]);
  assert.equal(spawnSync(p, a).status, 0, 'scenario sources');
  fs.copyFileSync(path.join(cartella, 'FerziaPS-Calvorano_24617-.txt'),
    path.join(cartella, 'FerziaPS-Calvorano_9999-.txt'));
  const mappe = new URL('../dati/mappe/', import.meta.url).pathname;
  for (const f of ['vde8.2-rail.osm.pbf', 'N50E011.hgt.zip']) fs.copyFileSync(path.join(mappe, f), path.join(cartella, f));
  fs.copyFileSync(new URL('../dati/orari/erfurt-weimar.gtfs.zip', import.meta.url).pathname, path.join(cartella, 'erfurt-weimar.gtfs.zip'));
  studio = spawn(...comando(['studio', cartella, '--port', '0']), { stdio: ['ignore', 'pipe', 'inherit'] });
  const indirizzo = await new Promise((fatto, fallito) => {
    let uscita = '';
    studio.stdout.on('data', (d) => {
      uscita += d;
      const m = uscita.match(/http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]+/);
      if (m) fatto(m[0]);
    });
    studio.on('exit', () => fallito(new Error('lo studio è uscito: ' + uscita)));
  });
  browser = await avviaBrowser();
  page = await browser.newPage();
  await page.goto(indirizzo);
});
after(async () => {
  await browser?.close();
  studio?.kill('SIGKILL');
  if (cartella) fs.rmSync(cartella, { recursive: true, force: true });
});

const riga = (s) => `#scenari tr[data-scenario="${s}"]`;
const verdetto = (s) => page.$eval(`${riga(s)} .verdetto`, (v) => v.textContent);
const rapporto = (testo) =>
  page.waitForFunction((t) => document.getElementById('rapporto').textContent.includes(t), ATTESA, testo);

test('the home page lists both pairs of the folder, each without errors', async () => {
  for (const s of ['FerziaPS-Calvorano 24617', 'FerziaPS-Calvorano 9999']) {
    await page.waitForSelector(riga(s), ATTESA);
    assert.match(await verdetto(s), /^nessun errore/);
  }
});

test('Controlla shows check\'s own report', async () => {
  await page.click(`${riga('FerziaPS-Calvorano 9999')} button[data-azione="check"]`);
  await rapporto('check FerziaPS-Calvorano 9999\n\n');
  assert.match(await page.$eval('#rapporto', (r) => r.textContent), /nessun errore/);
});

test('Apri gives the preview of the pair, on its own address, drawing the line', async () => {
  await page.click(`${riga('FerziaPS-Calvorano 24617')} button[data-azione="apri"]`);
  await rapporto('Anteprima di FerziaPS-Calvorano, treno 24617: http://127.0.0.1:');
  const link = await page.waitForSelector(`${riga('FerziaPS-Calvorano 24617')} a.anteprima`, ATTESA);
  const href = await link.evaluate((a) => a.href);
  assert.notEqual(new URL(href).port, new URL(page.url()).port);
  const anteprima = await browser.newPage();
  await anteprima.goto(href);
  await anteprima.waitForFunction(() => window.anteprima?.voce('GRUZO'), ATTESA);
  await anteprima.close();
});

test('the form makes a new scenario from the built-in, listed after', async () => {
  await page.type('#nuovo input[name="linea"]', 'Nuova-Linea');
  await page.type('#nuovo input[name="treno"]', '77');
  await page.click('#nuovo button[type="submit"]');
  await rapporto('scritto ');
  await page.waitForSelector(riga('Nuova-Linea 77'), ATTESA);
  assert.match(await verdetto('Nuova-Linea 77'), /^nessun errore/);
  assert.ok(fs.existsSync(path.join(cartella, 'Nuova-Linea_77-.txt')));
});

test('the draft form reads the map\'s stops and drafts a pair that check passes', async () => {
  await page.waitForFunction(() => document.querySelector('#mappe').value === 'vde8.2-rail.osm.pbf', ATTESA);
  await page.click('#leggi-fermate');
  await page.waitForFunction(() => [...document.querySelectorAll('#fermate option')].some((o) => o.value === 'Weimar'), ATTESA);
  await page.type('#bozza input[name="da"]', 'Erfurt Hbf');
  await page.type('#bozza input[name="a"]', 'Weimar');
  await page.click('#tessere input[value="N50E011.hgt.zip"]');
  await page.type('#bozza input[name="linea"]', 'Erfurt-Weimar');
  await page.type('#bozza input[name="treno"]', '1');
  await page.click('#bozza button[type="submit"]');
  await rapporto('bozza Erfurt-Weimar 1\n\n');
  assert.match(await page.$eval('#rapporto', (r) => r.textContent), /Erfurt-Weimar_linea\.txt/);
  await page.waitForSelector(riga('Erfurt-Weimar 1'), ATTESA);
  assert.match(await verdetto('Erfurt-Weimar 1'), /^nessun errore/);
  assert.match(fs.readFileSync(path.join(cartella, 'Erfurt-Weimar_linea.txt'), 'latin1'), /Quote dalle tessere SRTM/);
});

test('with the folder\'s feed the form lists the trips and drafts one of them, its stations at the feed\'s times', async () => {
  await page.select('#orari', 'erfurt-weimar.gtfs.zip');
  await page.click('#elenca-corse');
  await rapporto('121045');
  await page.type('#bozza input[name="corsa"]', '121045');
  for (const c of ['linea', 'treno']) await page.$eval(`#bozza input[name="${c}"]`, (x) => { x.value = ''; });
  await page.type('#bozza input[name="linea"]', 'IC-51');
  await page.type('#bozza input[name="treno"]', '121045');
  await page.click('#bozza button[type="submit"]');
  await rapporto('bozza IC-51 121045\n\n');
  await page.waitForSelector(riga('IC-51 121045'), ATTESA);
  assert.match(fs.readFileSync(path.join(cartella, 'IC-51_121045-.txt'), 'latin1'), /Orario dal feed GTFS/);
});

test('in the drafted line\'s page a station dragged so that its stop takes a signal\'s cell is not written, and check still passes', async () => {
  await page.click(`${riga('Erfurt-Weimar 1')} button[data-azione="apri"]`);
  const link = await page.waitForSelector(`${riga('Erfurt-Weimar 1')} a.anteprima`, ATTESA);
  const linea = await browser.newPage();
  await linea.setViewport({ width: 1400, height: 900 });
  await linea.goto(await link.evaluate((a) => a.href));
  await linea.waitForFunction(() => window.anteprima?.modifica().attive, ATTESA);
  // Where the server itself says the stop would fall on a signal: its dry
  // run, nothing written, at the cells about each signal near a station.
  const dove = await linea.evaluate(async () => {
    const d = await fetch('dati' + location.search).then((r) => r.json());
    const stazioni = d.oggetti.filter((o) => o.genere === 'stazione').slice(1, -1);
    const segnali = d.oggetti.filter((o) => o.genere === 'segnale');
    for (const s of stazioni)
      for (const g of segnali.filter((x) => Math.abs(x.posizione - s.posizione) < 1000))
        for (let p = Math.round(g.posizione / 50) * 50 - 400; p <= g.posizione + 400; p += 50) {
          const r = await fetch('modifica' + location.search, {
            method: 'POST', headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify({ intento: 'sposta', file: s.file, riga: s.riga, testo: s.testo, posizione: p, versione: d.versione, prova: true }),
          }).then((x) => x.json());
          if (r.scrivibile === false && /errore 16/.test(r.messaggio)) return { nome: s.nome, p };
        }
    return null;
  });
  assert.ok(dove, 'nessuna stazione della bozza ha un segnale vicino');
  const treno = path.join(cartella, 'Erfurt-Weimar_1-.txt');
  const prima = fs.readFileSync(treno);
  await pronta(linea, dove.p);
  await spostaStazione(linea, dove.nome, dove.p, { prova: 'non scrivibile' });
  const e = await esito(linea);
  assert.equal(e.esito, 'rifiutata');
  assert.match(e.testo, /non scritta: .*errore 16/);
  assert.deepEqual(fs.readFileSync(treno), prima);
  await linea.close();
  await page.click(`${riga('Erfurt-Weimar 1')} button[data-azione="check"]`);
  await rapporto('check Erfurt-Weimar 1\n\n');
  assert.match(await page.$eval('#rapporto', (r) => r.textContent), /nessun errore/);
});

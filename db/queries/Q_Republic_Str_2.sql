-- kind: rows
-- params: none
-- States of the CIS, the Baltic states, Georgia, Abkhazia and South Ossetia.
SELECT ID_DIC, KOD, NAME, 'ОКСМ' AS TYPE, KOD_NAME
FROM T_DIC_OKSM
WHERE SNG = 1
ORDER BY NAME, ID_DIC
